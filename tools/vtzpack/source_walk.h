#pragma once
// Walks the source folder as the vendor's file manager shows it, each folder in the order of
// its names: every file is found, or the walk stops with an error that names it. A link (on
// Windows a symbolic link, a junction, or any name whose final path lies elsewhere) is followed
// to what it leads to, file or folder, and found under its own name; a link that leads nowhere,
// or round into a folder that holds it, stops the walk, and so does one that leads out of the
// source folder (a file of the build machine that would ship to every customer) unless the
// vendor allows it. What the system says of the tree comes through source_listing.h.
#include <filesystem>
#include <functional>

namespace vantrim::vtzpack {

struct FoundFile {
    const std::filesystem::path& relative;   // below the source folder, as walked
    const std::filesystem::path& path;       // where its bytes are read
    bool throughLink;                        // the file or a folder above it is reached by a link
};

void walkSource(const std::filesystem::path& source, bool followOutsideLinks,
                const std::function<void(const FoundFile&)>& found);

} // namespace vantrim::vtzpack
