#pragma once
// What the system says of the source tree, for the walk that decides what to pack
// (source_walk.cpp): the names in a folder and what each one is, and where a link leads.
// Linux's comes through std::filesystem (source_listing_posix.cpp), Windows' through the Win32
// API (source_listing_win32.cpp): the std::filesystem of mingw-w64 follows every link as what it
// leads to and cannot read one.
//
// A "real" path is absolute, with every link on it resolved, as the system gives it: canonical
// on Linux, the final path (without "\\?\") on Windows. Below a real folder, the path of a name
// that is no link is real too.
#include <filesystem>
#include <string>
#include <vector>

namespace vantrim::vtzpack {

enum class ItemKind {
    file,
    folder,
    link,    // leads to a file or a folder elsewhere, or to nothing: followLink says
    other,   // a pipe, a socket or a device
    gone,    // listed, but no longer there when looked at
};

struct ListedItem {
    std::filesystem::path name;
    ItemKind kind;
};

// The names in the real folder, in no particular order.
std::vector<ListedItem> listFolder(const std::filesystem::path& folder);

// Where a link leads, with every link on the way followed.
struct LinkEnd {
    enum class Kind { file, folder, other, missing, chain, failed } kind;
    std::filesystem::path real;      // of the file, folder or other it leads to
    std::filesystem::path written;   // the link as written; empty where the system cannot read it
    std::string failure;             // failed: the system's words
};
LinkEnd followLink(const std::filesystem::path& link);

// The real path of the source folder.
std::filesystem::path realFolder(const std::filesystem::path& folder);

// Whether two names on a path are one, as the system compares them (without regard to letter
// case on Windows).
bool sameName(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace vantrim::vtzpack
