#include "engine/install/removal.h"

#include <windows.h>

#include <vector>

#include "engine/shell/find_handle.h"
#include "engine/install/step_log.h"
#include "formats/package.h"
#include "formats/path_safety.h"

namespace vantrim {
namespace {

std::string withBackslash(const std::string& text) {
    return !text.empty() && text.back() == '\\' ? text : text + "\\";
}

// The mask of a removal string's search, and the folder that the names it finds are joined to.
// A pattern that reaches into a deeper folder finds names in that folder, so they are joined
// to it rather than to the first-level folder; the search takes "/" as a separator as well as
// "\".
struct Search {
    std::string mask;
    std::string searched;
};

Search searchOf(const std::string& installFolder, const std::string& folder, const std::string& pattern) {
    const std::string base = withBackslash(installFolder) + withBackslash(folder);
    const auto deeper = pattern.find_last_of("\\/");
    return {base + pattern, deeper == std::string::npos ? base : base + pattern.substr(0, deeper + 1)};
}

// Searches with every attribute allowed: hidden and system files, folders, "." and "..".
std::vector<RemovalMatch> matches(const Search& search, bool& found) {
    std::vector<RemovalMatch> out;
    WIN32_FIND_DATAA data;
    const UniqueFindHandle find(FindFirstFileA(search.mask.c_str(), &data));
    found = static_cast<bool>(find);
    if (!found) return out;
    do out.push_back({search.searched + data.cFileName, data.dwFileAttributes,
                      std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow});
    while (FindNextFileA(find.get(), &data));
    return out;
}

// Whether the searched folder lies behind a link below the install folder: a folder link (a
// junction, a symbolic link) that leads elsewhere, whose files are not the install's to delete.
bool behindLink(const std::string& installFolder, const std::string& searched) {
    const std::string base = withBackslash(installFolder);
    for (std::size_t at = searched.find('\\', base.size()); at != std::string::npos; at = searched.find('\\', at + 1)) {
        const DWORD attributes = GetFileAttributesA(searched.substr(0, at).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    }
    return false;
}

} // namespace

std::string removalFolderPart(const std::string& removal) { return removal.substr(0, removal.find('\\')); }

std::string removalPatternPart(const std::string& removal) {
    const auto at = removal.find('\\');
    return at == std::string::npos ? std::string() : removal.substr(at + 1);
}

void removeMatchingFiles(InstallState& state, Host& host, const std::string& folder, const std::string& pattern) {
    const Search search = searchOf(state.installFolder, folder, pattern);
    if (behindLink(state.installFolder, search.searched)) {
        logStep(state, host, " Not deleted: " + search.mask + " lies behind a link, which the install does not follow.");
        return;
    }
    bool found = false;
    const std::vector<RemovalMatch> listed = matches(search, found);
    if (!found) {
        logStep(state, host, " FAILED to find original " + search.mask + ". Cannot delete.");
        return;
    }
    for (const RemovalMatch& match : listed) {
        if (DeleteFileA(match.path.c_str()))
            logStep(state, host, " Deleted original " + match.path);
        else
            logStep(state, host, " FAILED to deleted original " + match.path + " - File may be locked by other process.");
    }
}

std::vector<RemovalMatch> removalMatches(const std::string& installFolder, const std::string& folder,
                                         const std::string& pattern) {
    const Search search = searchOf(installFolder, folder, pattern);
    if (behindLink(installFolder, search.searched)) return {};
    bool found = false;
    return matches(search, found);
}

std::vector<std::string> readCheckedRemovalList(Stream& cabinet, const std::function<void(const EntryHeader&)>& onEntry,
                                                const std::function<void(const CabinetHeader&)>& onHeader) {
    std::vector<std::string> removal = readRemovalList(cabinet, {.onHeader =
                                                                     [&](const CabinetHeader& header) {
                                                                         requireSafeHeader(header);
                                                                         if (onHeader) onHeader(header);
                                                                     },
                                                                 .onEntry = [&](const EntryHeader& entry, Stream&) {
                                                                     requireSafeEntry(entry);
                                                                     if (onEntry) onEntry(entry);
                                                                 }});
    requireSafeRemoval(removal);
    return removal;
}

void removeListed(const std::vector<std::string>& removal, InstallState& state, Host& host) {
    for (const std::string& text : removal)
        removeMatchingFiles(state, host, removalFolderPart(text), removalPatternPart(text));
}

} // namespace vantrim
