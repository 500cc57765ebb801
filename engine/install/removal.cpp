#include "engine/install/removal.h"

#include <windows.h>

#include <vector>

#include "engine/shell/find_handle.h"
#include "engine/install/step_log.h"
#include "formats/package.h"
#include "formats/path_safety.h"

namespace vantrim {
namespace {

// Searches with every attribute allowed: hidden and system files, folders, "." and "..".
std::vector<std::string> matchingNames(const std::string& mask, bool& found) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    const UniqueFindHandle find(FindFirstFileA(mask.c_str(), &data));
    found = static_cast<bool>(find);
    if (!found) return names;
    do names.emplace_back(data.cFileName);
    while (FindNextFileA(find.get(), &data));
    return names;
}

std::string withBackslash(const std::string& text) {
    return !text.empty() && text.back() == '\\' ? text : text + "\\";
}

} // namespace

std::string removalFolderPart(const std::string& removal) { return removal.substr(0, removal.find('\\')); }

std::string removalPatternPart(const std::string& removal) {
    const auto at = removal.find('\\');
    return at == std::string::npos ? std::string() : removal.substr(at + 1);
}

void removeMatchingFiles(InstallState& state, Host& host, const std::string& folder, const std::string& pattern) {
    const std::string base = withBackslash(state.installFolder) + withBackslash(folder);
    const std::string mask = base + pattern;
    bool found = false;
    const std::vector<std::string> names = matchingNames(mask, found);
    if (!found) {
        logStep(state, host, " FAILED to find original " + mask + ". Cannot delete.");
        return;
    }
    // A pattern that reaches into a deeper folder finds names in that folder, so they are
    // joined to it rather than to the first-level folder; the search takes "/" as a separator
    // as well as "\".
    const auto deeper = pattern.find_last_of("\\/");
    const std::string searched = deeper == std::string::npos ? base : base + pattern.substr(0, deeper + 1);
    for (const std::string& name : names) {
        const std::string path = searched + name;
        if (DeleteFileA(path.c_str()))
            logStep(state, host, " Deleted original " + path);
        else
            logStep(state, host, " FAILED to deleted original " + path + " - File may be locked by other process.");
    }
}

std::vector<std::string> readCheckedRemovalList(Stream& cabinet, const std::function<void(const EntryHeader&)>& onEntry) {
    std::vector<std::string> removal = readRemovalList(cabinet, {.onHeader = requireSafeHeader,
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
