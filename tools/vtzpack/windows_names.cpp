#include "tools/vtzpack/windows_names.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "formats/error.h"
#include "formats/package.h"
#include "tools/vtzpack/windows1252.h"

namespace vantrim::vtzpack {
namespace {

// The small letters of Windows-1252 outside ASCII and Latin-1, with their capitals.
constexpr unsigned char kSmallSCaron = 0x9A, kSmallOE = 0x9C, kSmallZCaron = 0x9E, kSmallYDiaeresis = 0xFF;
constexpr unsigned char kCapitalSCaron = 0x8A, kCapitalOE = 0x8C, kCapitalZCaron = 0x8E, kCapitalYDiaeresis = 0x9F;
// Latin-1's small letters run from à to þ, the division sign among them; each capital lies
// 0x20 below its small letter.
constexpr unsigned char kSmallAGrave = 0xE0, kSmallThorn = 0xFE, kDivisionSign = 0xF7;
constexpr unsigned char kCaseDistance = 0x20;

char folded(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (c >= 'a' && c <= 'z') return static_cast<char>(byte - kCaseDistance);
    if (byte >= kSmallAGrave && byte <= kSmallThorn && byte != kDivisionSign)
        return static_cast<char>(byte - kCaseDistance);
    switch (byte) {
    case kSmallSCaron: return static_cast<char>(kCapitalSCaron);
    case kSmallOE: return static_cast<char>(kCapitalOE);
    case kSmallZCaron: return static_cast<char>(kCapitalZCaron);
    case kSmallYDiaeresis: return static_cast<char>(kCapitalYDiaeresis);
    default: return c;
    }
}

std::string joined(std::string_view folder, std::string_view name) {
    return folder.empty() ? std::string(name) : std::string(folder) + "\\" + std::string(name);
}

// As the vendor's file manager shows it.
std::string shown(std::string_view path) {
    std::string out = utf8FromWindows1252(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// A path with its folded form, sorted so that paths one on Windows stand side by side, and
// among them by their bytes.
struct Folded {
    std::string key, path;
    bool operator<(const Folded& other) const { return std::tie(key, path) < std::tie(other.key, other.path); }
};

// Every folder that holds a file, and every folder above those.
std::vector<Folded> foldersOf(const std::vector<PackagePath>& files) {
    std::vector<std::string> folders;
    std::string_view previous;
    for (const PackagePath& file : files) {
        // Files come mostly in their folders' order: a folder is seldom new.
        if (file.folder == previous) continue;
        previous = file.folder;
        for (std::size_t end = 0; end != std::string_view::npos && !file.folder.empty();) {
            end = file.folder.find('\\', end + (end != 0));
            folders.emplace_back(file.folder.substr(0, end));
        }
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    std::vector<Folded> out;
    out.reserve(folders.size());
    for (std::string& folder : folders) out.push_back({foldedAsWindows(folder), std::move(folder)});
    std::sort(out.begin(), out.end());
    return out;
}

// The byte at `at` of the file's path, folder and name joined with "\\", folded.
unsigned char foldedByteAt(const PackagePath& file, std::size_t at) {
    const std::size_t nameStart = file.folder.empty() ? 0 : file.folder.size() + 1;
    const char c = at >= nameStart ? file.name[at - nameStart] : at < file.folder.size() ? file.folder[at] : '\\';
    return static_cast<unsigned char>(folded(c));
}

// Folded paths compared as folded strings compare, without making them.
bool foldedLess(const PackagePath& a, const PackagePath& b) {
    const std::size_t aSize = a.folder.empty() ? a.name.size() : a.folder.size() + 1 + a.name.size();
    const std::size_t bSize = b.folder.empty() ? b.name.size() : b.folder.size() + 1 + b.name.size();
    for (std::size_t i = 0; i < aSize && i < bSize; ++i) {
        const unsigned char x = foldedByteAt(a, i), y = foldedByteAt(b, i);
        if (x != y) return x < y;
    }
    return aSize < bSize;
}

} // namespace

std::string foldedAsWindows(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = folded(c);
    return out;
}

void requireDistinctOnWindows(const std::vector<PackagePath>& files) {
    const std::vector<Folded> folders = foldersOf(files);
    for (std::size_t i = 1; i < folders.size(); ++i)
        if (folders[i].key == folders[i - 1].key)
            throw Error("the source folders \"" + shown(folders[i - 1].path) + "\" and \"" + shown(folders[i].path) +
                        "\" differ only in letter case, so on Windows they are one folder");

    for (const PackagePath& file : files) {
        const std::string key = foldedAsWindows(joined(file.folder, file.name));
        const auto folder = std::lower_bound(folders.begin(), folders.end(), Folded{key, {}});
        if (folder != folders.end() && folder->key == key)
            throw Error("the source file \"" + shown(joined(file.folder, file.name)) + "\" and the source folder \"" +
                        shown(folder->path) + "\" differ only in letter case, so on Windows they are one name");
    }

    // Indices sorted rather than paths, so that the check holds a few bytes a file; files one
    // on Windows keep the order they were given in.
    std::vector<std::uint32_t> order(files.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return foldedLess(files[a], files[b]); });
    for (std::size_t i = 1; i < order.size(); ++i) {
        const PackagePath& earlier = files[order[i - 1]];
        const PackagePath& later = files[order[i]];
        if (!foldedLess(earlier, later))
            throw Error("the source files \"" + shown(joined(earlier.folder, earlier.name)) + "\" and \"" +
                        shown(joined(later.folder, later.name)) +
                        "\" differ only in letter case, so on Windows they are one file");
    }
}

bool installsFile(const std::vector<PackagePath>& files, std::string_view path) {
    std::string wanted;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find_first_of("\\/", start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") wanted += (wanted.empty() ? "" : "\\") + foldedAsWindows(part);
        start = end + 1;
    }
    return std::any_of(files.begin(), files.end(), [&](const PackagePath& file) {
        return foldedAsWindows(meansInstallFolder(file.folder) ? std::string(file.name) : joined(file.folder, file.name)) == wanted;
    });
}

} // namespace vantrim::vtzpack
