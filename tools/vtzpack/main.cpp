// vtzpack: the vendor's package tool.
//   vtzpack build MANIFEST -o PACKAGE    makes a package from a manifest and its source folder
//   vtzpack list PACKAGE [--json]        prints everything a package holds
//   vtzpack list-backup ARCHIVE [--json] prints every record of a backup archive
//   vtzpack backup-path TEXT             prints the backup archive's path for a folder-box text
//   vtzpack extract PACKAGE -o DIR [--force] [PATTERN...]
//   vtzpack extract-backup ARCHIVE -o DIR [--force] [PATTERN...]
//                                        write the entries or records below DIR, one line each
// Any failure ends with exit status 1 and one line on stderr that names the problem; nothing
// is printed for a package until all of it has been read.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "formats/archive_name.h"
#include "formats/backup_archive.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "formats/file_stream.h"
#include "formats/package.h"
#include "tools/vtzpack/backup_listing.h"
#include "tools/vtzpack/build_package.h"
#include "tools/vtzpack/extract.h"
#include "tools/vtzpack/listing.h"
#include "tools/vtzpack/replace_file.h"
#include "tools/vtzpack/windows1252.h"

using namespace vantrim;
using namespace vantrim::vtzpack;

namespace {

constexpr const char* kUsage =
    "usage: vtzpack build MANIFEST -o PACKAGE\n"
    "       vtzpack list PACKAGE [--json]\n"
    "       vtzpack list-backup ARCHIVE [--json]\n"
    "       vtzpack backup-path TEXT\n"
    "       vtzpack extract PACKAGE -o DIR [--force] [PATTERN...]\n"
    "       vtzpack extract-backup ARCHIVE -o DIR [--force] [PATTERN...]\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int build(const std::string& manifestPath, const std::string& outputPath) {
    const Package package = buildPackage(readManifest(manifestPath));
    MemoryStream bytes;
    writePackage(bytes, package);
    // Written beside its place and moved there when whole, so that a failed write leaves the
    // package it was to replace as it was.
    const std::string writing = outputPath + ".part";
    try {
        saveStreamToFile(bytes, writing);
        moveFileOver(writing, outputPath);
    } catch (...) {
        std::remove(writing.c_str());
        throw;
    }
    std::printf("%s: %zu entries, %zu removal strings, %lld bytes\n", outputPath.c_str(), package.entries.size(),
                package.removal.size(), static_cast<long long>(bytes.size()));
    return 0;
}

int list(const std::string& packagePath, bool json) {
    Package package;
    {
        FileStream file(packagePath, OpenMode::Read);
        package = readPackage(file);
    }
    const std::string text = json ? listingJson(package) : listingTable(package);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int listBackup(const std::string& archivePath, bool json) {
    BackupArchive archive;
    {
        FileStream file(archivePath, OpenMode::Read);
        archive = readBackupArchive(file);
    }
    const std::string text = json ? backupListingJson(archive) : backupListingTable(archive);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// On Windows the arguments come in the ANSI code page, elsewhere in UTF-8.
std::string ansiArgument(const std::string& text) {
#ifdef _WIN32
    return text;
#else
    return windows1252FromUtf8(text);
#endif
}

// The key is made from the folder-box text's ANSI bytes.
int backupPath(const std::string& text) {
    std::printf("%s\n", archivePathFor(ansiArgument(text)).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// ARCHIVE -o DIR [--force] [PATTERN...], options anywhere; "--" ends them.
int extract(const std::vector<std::string>& args, bool backup) {
    std::string archive;
    bool haveArchive = false, haveFolder = false, optionsEnd = false;
    ExtractOptions options;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (!optionsEnd && args[i] == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && args[i] == "-o" && i + 1 < args.size() && !haveFolder) {
            options.folder = args[++i];
            haveFolder = true;
        } else if (!optionsEnd && args[i] == "--force") {
            options.force = true;
        } else if (!optionsEnd && args[i].size() > 1 && args[i][0] == '-') {
            return usage();
        } else if (!haveArchive) {
            archive = args[i];
            haveArchive = true;
        } else {
            options.patterns.push_back(ansiArgument(args[i]));
        }
    }
    if (!haveArchive || !haveFolder || options.folder.empty()) return usage();
    const WrittenLine written = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
    if (backup)
        extractBackup(archive, options, written);
    else
        extractPackage(archive, options, written);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 4 && args[0] == "build" && args[2] == "-o") return build(args[1], args[3]);
        if (args.size() == 2 && args[0] == "list") return list(args[1], false);
        if (args.size() == 3 && args[0] == "list" && args[2] == "--json") return list(args[1], true);
        if (args.size() == 2 && args[0] == "list-backup") return listBackup(args[1], false);
        if (args.size() == 3 && args[0] == "list-backup" && args[2] == "--json") return listBackup(args[1], true);
        if (args.size() == 2 && args[0] == "backup-path") return backupPath(args[1]);
        if (!args.empty() && args[0] == "extract") return extract(args, false);
        if (!args.empty() && args[0] == "extract-backup") return extract(args, true);
        return usage();
    } catch (const Error& e) {
        std::fprintf(stderr, "vtzpack: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vtzpack: %s\n", e.what());
    }
    return 1;
}
