#pragma once
// Makes a package from a manifest: every file below the source folder becomes an entry, in a
// stable order (by entry folder, then by file name, comparing the Windows-1252 bytes), with
// its last-write time in local time as its stamp. A file that cannot be packed as Windows
// would install it (a name that another's differs from only in case, a link that leads
// nowhere or out of the source folder) stops the build: none is left out in silence.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/package.h"
#include "tools/vtzpack/manifest.h"

namespace vantrim::vtzpack {

// A file of the product as the scan found it: everything of its entry but the data.
struct SourceFile {
    std::uint32_t action = 0;
    std::string folder, name;   // Windows-1252
    std::uint32_t stamp = 0;
    std::uint32_t size = 0;
    // The native string, not a path: a path keeps each of its components besides, some 500
    // bytes more for each of a product's files.
    std::filesystem::path::string_type path;
};

// What the vendor asks of a build beyond the manifest.
struct BuildOptions {
    bool followOutsideLinks = false;   // pack what links out of the source folder lead to
    bool requireProgram = false;       // a program that no entry installs is an error, not a warning
};

struct SourceProduct {
    PackageHead head;
    std::string program;
    std::int32_t pacing = 0;
    std::string shortcut;
    std::vector<SourceFile> files;   // in the entries' order
    std::vector<std::string> removal;
    std::uint64_t totalBytes = 0;
    std::uint64_t throughLinks = 0;      // files reached by a link, theirs or a folder's above
    std::vector<std::string> warnings;   // UTF-8, one line each
};

// A path as the tool's messages give it, in UTF-8.
std::string utf8Of(const std::filesystem::path& p);

// Finds every file of the source folder and checks all that can be checked before a byte of
// them is read: their names, stamps and sizes, and that the main program is one of them.
SourceProduct scanProduct(const Manifest& manifest, const BuildOptions& options = {});

// The whole package in memory, every file read.
Package buildPackage(const Manifest& manifest, const BuildOptions& options = {});

} // namespace vantrim::vtzpack
