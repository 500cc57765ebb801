/*
 * Answers the listing questions with std::filesystem. Each entry is classed by its own status
 * without following links, a link is followed separately with canonical, and names compare
 * exactly, letter case included.
 */
#include <system_error>

#include "tools/vtzpack/source_listing.h"

namespace vantrim::vtzpack {

namespace fs = std::filesystem;

std::vector<ListedItem> listFolder(const fs::path& folder) {
    std::vector<ListedItem> items;
    // directory_iterator throws on a folder it cannot open, and it gives the entries in the
    // system's order.
    for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
        // symlink_status describes the link itself, so a link to a folder is listed as a link and
        // is not walked here.
        const fs::file_status status = item.symlink_status();
        // Anything that is not a link, a folder or a file is other, unless it vanished after being
        // listed and shows as not_found.
        ItemKind kind = ItemKind::other;
        if (fs::is_symlink(status))
            kind = ItemKind::link;
        else if (fs::is_directory(status))
            kind = ItemKind::folder;
        else if (fs::is_regular_file(status))
            kind = ItemKind::file;
        else if (status.type() == fs::file_type::not_found)
            kind = ItemKind::gone;
        items.push_back({item.path().filename(), kind});
    }
    return items;
}

LinkEnd followLink(const fs::path& link) {
    // Starts as failed, so only an error not recognised below keeps that kind, with the system's
    // message.
    LinkEnd end{};
    end.kind = LinkEnd::Kind::failed;
    std::error_code unread;
    // A read failure leaves written empty and does not change the kind.
    end.written = fs::read_symlink(link, unread);
    std::error_code followed;
    end.real = fs::canonical(link, followed);
    // canonical follows the whole chain: a loop is chain, and a missing target or a non-folder on
    // the way is missing.
    if (followed == std::errc::too_many_symbolic_link_levels) {
        end.kind = LinkEnd::Kind::chain;
    } else if (followed == std::errc::no_such_file_or_directory || followed == std::errc::not_a_directory) {
        end.kind = LinkEnd::Kind::missing;
    } else if (followed) {
        end.failure = followed.message();
    } else {
        // real is already resolved, so its status describes the final target.
        const fs::file_status status = fs::status(end.real);
        end.kind = fs::is_directory(status)      ? LinkEnd::Kind::folder
                   : fs::is_regular_file(status) ? LinkEnd::Kind::file
                                                 : LinkEnd::Kind::other;
    }
    return end;
}

// Throws when the folder cannot be resolved, since this form of canonical takes no error_code.
fs::path realFolder(const fs::path& folder) { return fs::canonical(folder); }

// The paths are compared exactly, letter case included.
bool sameName(const fs::path& a, const fs::path& b) { return a == b; }

} // namespace vantrim::vtzpack
