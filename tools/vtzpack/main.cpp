// vtzpack: the vendor's package tool.
//   vtzpack build MANIFEST -o PACKAGE [--sign-cert PFX --sign-password-file FILE]
//                                        makes a package from a manifest and its source folder,
//                                        signed with the vendor's certificate when given one
//                                        (or SIGN_CERT and SIGN_PASSWORD_FILE in the environment)
//   vtzpack list PACKAGE [--json]        prints everything a package holds, and who signed it
//   vtzpack verify PACKAGE --installer SETUP.EXE
//                                        exits 0 only when that installer would take the package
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
#include "formats/package_signature.h"
#include "signing/package_acceptance.h"
#include "tools/vtzpack/backup_listing.h"
#include "tools/vtzpack/build_package.h"
#include "tools/vtzpack/extract.h"
#include "tools/vtzpack/listing.h"
#include "tools/vtzpack/replace_file.h"
#include "tools/vtzpack/signing_settings.h"
#include "tools/vtzpack/windows1252.h"

using namespace vantrim;
using namespace vantrim::vtzpack;

namespace {

constexpr const char* kUsage =
    "usage: vtzpack build MANIFEST -o PACKAGE [--sign-cert PFX --sign-password-file FILE]\n"
    "       vtzpack list PACKAGE [--json]\n"
    "       vtzpack verify PACKAGE --installer SETUP.EXE\n"
    "       vtzpack list-backup ARCHIVE [--json]\n"
    "       vtzpack backup-path TEXT\n"
    "       vtzpack extract PACKAGE -o DIR [--force] [PATTERN...]\n"
    "       vtzpack extract-backup ARCHIVE -o DIR [--force] [PATTERN...]\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int build(const std::string& manifestPath, const std::string& outputPath, const std::optional<signing::SigningSettings>& sign) {
    const Package package = buildPackage(readManifest(manifestPath));
    MemoryStream bytes;
    writePackage(bytes, package);
    std::string signer;
    if (sign) {
        const std::string content = bytes.text();
        const auto signature = signing::signDetached(
            std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()), *sign);
        appendSignature(bytes, signature);
        bytes.seek(0);
        // The signature is checked as an installer checks it before the package is written.
        const signing::PackageJudgement made = signing::readPackageSignature(bytes);
        if (!made.signer) throw Error("the signature just made does not verify (" + made.detail + "); nothing was written");
        signer = made.signer->subject;
    }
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
    if (sign)
        std::printf("%s: signed by \"%s\" (SHA-256)\n", outputPath.c_str(), signer.c_str());
    else
        std::printf("%s: not signed (SIGN_CERT is not set)\n", outputPath.c_str());
    return 0;
}

// BUILD's arguments: MANIFEST -o PACKAGE and the signing options, in any order after MANIFEST.
int build(const std::vector<std::string>& args) {
    std::string manifest, output, cert = getenvText("SIGN_CERT"), password = getenvText("SIGN_PASSWORD_FILE");
    bool haveOutput = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const bool valued = i + 1 < args.size();
        if (args[i] == "-o" && valued && !haveOutput) {
            output = args[++i];
            haveOutput = true;
        } else if (args[i] == "--sign-cert" && valued) {
            cert = args[++i];
        } else if (args[i] == "--sign-password-file" && valued) {
            password = args[++i];
        } else if (manifest.empty() && !args[i].empty() && args[i][0] != '-') {
            manifest = args[i];
        } else {
            return usage();
        }
    }
    if (manifest.empty() || !haveOutput) return usage();
    return build(manifest, output, signingSettings(cert, password));
}

int verify(const std::string& packagePath, const std::string& installerPath) {
    // A missing or unreadable installer is an error, not an unsigned one.
    FileStream(installerPath, OpenMode::Read);
    const std::optional<signing::Certificate> installer = signing::programSigner(installerPath);
    FileStream file(packagePath, OpenMode::Read);
    const signing::PackageJudgement judgement = signing::judgePackage(file, installer);
    if (!installer) {
        std::printf("%s is not signed: it installs any package\n", installerPath.c_str());
    } else if (judgement.verdict == signing::Verdict::Accepted) {
        std::printf("%s: signed by \"%s\", as %s is: accepted\n", packagePath.c_str(),
                    judgement.signer->subject.c_str(), installerPath.c_str());
    } else {
        throw Error(packagePath + " would be refused by " + installerPath + ": " +
                    signing::refusalText(judgement, *installer));
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int list(const std::string& packagePath, bool json) {
    Package package;
    signing::PackageJudgement signature;
    {
        FileStream file(packagePath, OpenMode::Read);
        package = readPackage(file);
        signature = signing::readPackageSignature(file);
    }
    const std::string text = json ? listingJson(package, signature) : listingTable(package, signature);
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
        if (!args.empty() && args[0] == "build") return build(args);
        if (args.size() == 4 && args[0] == "verify" && args[2] == "--installer") return verify(args[1], args[3]);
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
