/*
 * Scans a manifest's source folder into a sorted list of files, then reads each file's bytes into
 * a package. scanProduct copies the manifest's head, program, pacing, shortcut and removal lines,
 * then walks the folder. For each file it builds a Windows-1252 folder and name and refuses any
 * that the installer path rules reject or that are 2 GiB or more. It then sorts the files by
 * folder and name, checks that they stay distinct on Windows, and checks that the program is among
 * them. buildPackage runs that whole scan before reading a single content byte, and contentOf
 * throws when a file's length no longer matches the scanned size.
 */
#include "tools/vtzpack/build_package.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>

#include "formats/error.h"
#include "formats/path_safety.h"
#include "formats/stamp.h"
#include "tools/vtzpack/source_walk.h"
#include "tools/vtzpack/windows1252.h"
#include "tools/vtzpack/windows_names.h"

namespace vantrim::vtzpack {

namespace fs = std::filesystem;

// Copies the char8_t bytes of u8string into a std::string one for one, so the text stays UTF-8.
std::string utf8Of(const fs::path& p) {
    const std::u8string s = p.u8string();
    return {s.begin(), s.end()};
}

namespace {

// With "/" between the folders on every system.
std::string genericUtf8Of(const fs::path& p) {
    // generic_u8string joins the components with forward slashes, so a message names the same file
    // the same way on Windows and elsewhere.
    const std::u8string s = p.generic_u8string();
    return {s.begin(), s.end()};
}

// Turns the file_clock write time into a system_clock time, then a time_t, then broken-down local
// time, and packs its fields with joinStamp.
std::uint32_t localStamp(const fs::path& file) {
    const auto written = fs::last_write_time(file);
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(
        std::chrono::time_point_cast<std::chrono::file_clock::duration>(written)));
    std::tm local{};
#ifdef _WIN32
    const bool ok = localtime_s(&local, &t) == 0;
#else
    const bool ok = localtime_r(&t, &local) != nullptr;
#endif
    // tm_year counts from 1900 and tm_mon from 0, hence the +1900 here and the +1 below; a failed
    // conversion is refused together with the years the stamp cannot hold, so a file written in
    // 1979 stops the build.
    const int year = local.tm_year + 1900;
    if (!ok || year < 1980 || year > 2107)
        throw Error("\"" + utf8Of(file) + "\" was last written outside the years 1980 to 2107, which a package cannot hold");
    return joinStamp({year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
}

// Reads the whole file in binary mode into memory.
std::vector<std::uint8_t> contentOf(const SourceFile& file) {
    std::ifstream in(fs::path(file.path), std::ios::binary);
    if (!in) throw Error("cannot read \"" + utf8Of(file.path) + "\"");
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw Error("cannot read \"" + utf8Of(file.path) + "\"");
    // Comparing with the size the scan recorded keeps each entry's data the length that the scan
    // reported and counted in totalBytes.
    if (data.size() != file.size) throw Error("\"" + utf8Of(file.path) + "\" changed while the package was built");
    return data;
}

} // namespace

SourceProduct scanProduct(const Manifest& manifest, const BuildOptions& options) {
    SourceProduct product;
    product.head = {manifest.ship, manifest.folder};
    product.program = manifest.program;
    product.pacing = manifest.pacing;
    product.shortcut = manifest.shortcut;
    product.removal = manifest.removal;

    std::error_code ec;
    if (!fs::is_directory(manifest.source, ec))
        throw Error("the source folder \"" + utf8Of(manifest.source) + "\" does not exist");

    // The callback runs once for each file walkSource finds; found.relative is relative to the
    // source folder and found.path reaches the file itself.
    walkSource(manifest.source, options.followOutsideLinks, [&](const FoundFile& found) {
        std::string folder;
        // Joins the parent folders with backslashes, each in Windows-1252: "docs/en/readme.txt"
        // gives folder "docs\en" and name "readme.txt", and a file at the top gives an empty
        // folder.
        for (const fs::path& part : found.relative.parent_path()) {
            if (!folder.empty()) folder += '\\';
            folder += windows1252FromUtf8(utf8Of(part));
        }
        const std::string name = windows1252FromUtf8(utf8Of(found.relative.filename()));
        // A source file that the installer's path rules refuse would make every install fail.
        for (const std::string& part : {folder, name})
            if (const auto reason = unsafePathReason(part))
                throw Error("the source file \"" + genericUtf8Of(found.relative) + "\" would be refused by every installer (" +
                            utf8FromWindows1252(*reason) + ")");
        const std::uintmax_t size = fs::file_size(found.path);
        // 0x7FFFFFFF is 2^31 - 1, so every size that passes fits the uint32_t cast below.
        if (size > 0x7FFFFFFF)
            throw Error("\"" + utf8Of(found.path) + "\" is 2 GiB or more, which a package cannot hold");
        // actionFor picks the entry's action from the manifest by folder and name; the path is
        // kept as its native string for contentOf.
        product.files.push_back({actionFor(manifest.actions, folder, name), folder, name, localStamp(found.path),
                                 static_cast<std::uint32_t>(size), found.path.native()});
        product.totalBytes += size;
        if (found.throughLink) ++product.throughLinks;
    });
    // std::tie compares folder first and name second, byte by byte, so the empty top folder sorts
    // before "bin", and "bin" sorts before "bin\x".
    std::sort(product.files.begin(), product.files.end(), [](const SourceFile& a, const SourceFile& b) {
        return std::tie(a.folder, a.name) < std::tie(b.folder, b.name);
    });

    std::vector<PackagePath> paths;
    paths.reserve(product.files.size());
    for (const SourceFile& f : product.files) paths.push_back({f.folder, f.name});
    // The distinctness check runs on the sorted folder and name pairs, before any file's content
    // is read.
    requireDistinctOnWindows(paths);
    // Whether the program is missing is settled by options.requireProgram: with it the build
    // throws, without it one warning line is added and the scan goes on.
    if (!installsFile(paths, product.program)) {
        const std::string line = "the program \"" + utf8FromWindows1252(product.program) +
                                 "\" is no file of the package; its desktop shortcut ";
        if (options.requireProgram) throw Error(line + "would rely on an earlier release's file (--require-program)");
        product.warnings.push_back("warning: " + line + "relies on an earlier release's file");
    }
    return product;
}

// The scan runs in full first, so a refused name or size stops the build before any file is read.
Package buildPackage(const Manifest& manifest, const BuildOptions& options) {
    const SourceProduct product = scanProduct(manifest, options);
    Package package;
    package.head = product.head;
    package.program = product.program;
    package.pacing = product.pacing;
    package.shortcut = product.shortcut;
    package.removal = product.removal;
    // Reads every file in the sorted order, so the entries follow product.files and the whole
    // package is held in memory at once.
    for (const SourceFile& f : product.files)
        package.entries.push_back({f.action, f.folder, f.name, f.stamp, contentOf(f)});
    return package;
}

} // namespace vantrim::vtzpack
