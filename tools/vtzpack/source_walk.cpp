#include "tools/vtzpack/source_walk.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "formats/error.h"

namespace vantrim::vtzpack {
namespace {

namespace fs = std::filesystem;

// With "/" between the folders on every system, as the tool's messages give source paths.
std::string shown(const fs::path& p) {
    const std::u8string s = p.generic_u8string();
    return {s.begin(), s.end()};
}

// Whether `path` is `folder` or lies below it; both are canonical.
bool isWithin(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;   // the empty last component of a folder that ends in a separator
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

// What the link says, as written; the resolved path where the system cannot read it.
std::string linkText(const fs::path& link, const fs::path& resolved) {
    std::error_code ec;
    const fs::path text = fs::read_symlink(link, ec);
    return shown(ec ? resolved : text);
}

class SourceWalk {
public:
    SourceWalk(const fs::path& source, bool followOutsideLinks, const std::function<void(const FoundFile&)>& found)
        : followOutsideLinks_(followOutsideLinks), found_(found), root_(fs::canonical(source)) {}

    void run() { enter(root_, {}, false); }

private:
    // `real` is the folder's canonical path, on the stack of folders being walked. Its items
    // come in the order of their names, so that a tree stops at the same fault on every system.
    void folder(const fs::path& real, const fs::path& relative, bool throughLink) {
        const fs::directory_iterator listing(real);
        std::vector<fs::directory_entry> items(fs::begin(listing), fs::end(listing));
        std::sort(items.begin(), items.end());
        for (const fs::directory_entry& item : items) {
            const fs::path name = item.path().filename();
            const fs::path below = relative / name;
            const fs::file_status status = item.symlink_status();
            if (fs::is_symlink(status))
                link(item.path(), below);
            else if (fs::is_directory(status))
                enter(real / name, below, throughLink);
            else if (fs::is_regular_file(status))
                found_({below, item.path(), throughLink});
            else if (status.type() == fs::file_type::not_found)
                // Where the system's library cannot tell a link (mingw-w64's follows them all),
                // a link that leads nowhere is listed but is not there.
                throw Error("\"" + shown(below) + "\" is listed in the source folder but is not there: a link that "
                            "leads nowhere, or a file removed during the build");
            else
                throw neither(below);
        }
    }

    void enter(const fs::path& real, const fs::path& relative, bool throughLink) {
        walking_.push_back(real);
        folder(real, relative, throughLink);
        walking_.pop_back();
    }

    void link(const fs::path& at, const fs::path& relative) {
        std::error_code ec;
        const fs::path target = fs::canonical(at, ec);
        if (ec == std::errc::too_many_symbolic_link_levels)
            throw Error("the link \"" + shown(relative) + "\" leads to \"" + linkText(at, target) +
                        "\", a chain of links that comes back to itself");
        if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
            throw Error("the link \"" + shown(relative) + "\" leads to \"" + linkText(at, target) +
                        "\", which does not exist");
        if (ec) throw Error("cannot follow the link \"" + shown(relative) + "\": " + ec.message());
        if (!followOutsideLinks_ && !isWithin(target, root_))
            throw Error("the link \"" + shown(relative) + "\" leads outside the source folder, to \"" + shown(target) +
                        "\"; --follow-outside-links packs what it leads to");
        const fs::file_status status = fs::status(target);
        if (fs::is_directory(status)) {
            // Walking a folder that holds a folder being walked would come back to this link.
            const bool loop = std::any_of(walking_.begin(), walking_.end(),
                                          [&](const fs::path& walked) { return isWithin(walked, target); });
            if (loop)
                throw Error("the link \"" + shown(relative) + "\" leads to \"" + linkText(at, target) +
                            "\", a folder that holds the link, so its files would never end");
            enter(target, relative, true);
        } else if (fs::is_regular_file(status)) {
            found_({relative, target, true});
        } else {
            throw neither(relative);
        }
    }

    static Error neither(const fs::path& relative) {
        return Error("\"" + shown(relative) + "\" in the source folder is neither a file nor a folder (a pipe, a socket "
                     "or a device), which a package cannot hold");
    }

    const bool followOutsideLinks_;
    const std::function<void(const FoundFile&)>& found_;
    const fs::path root_;
    std::vector<fs::path> walking_;   // canonical, the source folder first
};

} // namespace

void walkSource(const fs::path& source, bool followOutsideLinks, const std::function<void(const FoundFile&)>& found) {
    SourceWalk(source, followOutsideLinks, found).run();
}

} // namespace vantrim::vtzpack
