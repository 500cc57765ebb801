#include "tools/vtzpack/source_walk.h"

#include <algorithm>
#include <string>
#include <vector>

#include "formats/error.h"
#include "tools/vtzpack/source_listing.h"

namespace vantrim::vtzpack {
namespace {

namespace fs = std::filesystem;

// With "/" between the folders on every system, as the tool's messages give source paths.
std::string shown(const fs::path& p) {
    const std::u8string s = p.generic_u8string();
    return {s.begin(), s.end()};
}

// Whether `path` is `folder` or lies below it; both are real.
bool isWithin(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;   // the empty last component of a folder that ends in a separator
        if (p == path.end() || !sameName(*p, *f)) return false;
    }
    return true;
}

// What the link says, as written; where the system cannot read it, what it leads to.
std::string linkText(const LinkEnd& end) { return shown(end.written.empty() ? end.real : end.written); }

class SourceWalk {
public:
    SourceWalk(const fs::path& source, bool followOutsideLinks, const std::function<void(const FoundFile&)>& found)
        : followOutsideLinks_(followOutsideLinks), found_(found), root_(realFolder(source)) {}

    void run() { enter(root_, {}, false); }

private:
    // `real` is the folder's real path, on the stack of folders being walked. Its items come in
    // the order of their names, so that a tree stops at the same fault on every system.
    void folder(const fs::path& real, const fs::path& relative, bool throughLink) {
        std::vector<ListedItem> items = listFolder(real);
        std::sort(items.begin(), items.end(), [](const ListedItem& a, const ListedItem& b) { return a.name < b.name; });
        for (const ListedItem& item : items) {
            const fs::path below = relative / item.name;
            switch (item.kind) {
            case ItemKind::link: link(real / item.name, below); break;
            case ItemKind::folder: enter(real / item.name, below, throughLink); break;
            case ItemKind::file: found_({below, real / item.name, throughLink}); break;
            case ItemKind::other: throw neither(below);
            case ItemKind::gone:
                throw Error("\"" + shown(below) + "\" is listed in the source folder but is not there: a file removed "
                            "during the build");
            }
        }
    }

    void enter(const fs::path& real, const fs::path& relative, bool throughLink) {
        walking_.push_back(real);
        folder(real, relative, throughLink);
        walking_.pop_back();
    }

    void link(const fs::path& at, const fs::path& relative) {
        const LinkEnd end = followLink(at);
        const std::string named = "the link \"" + shown(relative) + "\"";
        // Where the system cannot read a link that leads nowhere, all there is to show is its name.
        const bool read = !end.written.empty();
        switch (end.kind) {
        case LinkEnd::Kind::chain:
            throw Error(named + (read ? " leads to \"" + shown(end.written) + "\"," : " leads into") +
                        " a chain of links that comes back to itself");
        case LinkEnd::Kind::missing:
            throw Error(named + (read ? " leads to \"" + shown(end.written) + "\", which does not exist"
                                      : " leads to nothing that exists"));
        case LinkEnd::Kind::failed: throw Error("cannot follow " + named + ": " + end.failure);
        default: break;
        }
        if (!followOutsideLinks_ && !isWithin(end.real, root_))
            throw Error(named + " leads outside the source folder, to \"" + shown(end.real) +
                        "\"; --follow-outside-links packs what it leads to");
        if (end.kind == LinkEnd::Kind::folder) {
            // Walking a folder that holds a folder being walked would come back to this link.
            const bool loop = std::any_of(walking_.begin(), walking_.end(),
                                          [&](const fs::path& walked) { return isWithin(walked, end.real); });
            if (loop)
                throw Error(named + " leads to \"" + linkText(end) +
                            "\", a folder that holds the link, so its files would never end");
            enter(end.real, relative, true);
        } else if (end.kind == LinkEnd::Kind::file) {
            found_({relative, end.real, true});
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
    std::vector<fs::path> walking_;   // real, the source folder first
};

} // namespace

void walkSource(const fs::path& source, bool followOutsideLinks, const std::function<void(const FoundFile&)>& found) {
    SourceWalk(source, followOutsideLinks, found).run();
}

} // namespace vantrim::vtzpack
