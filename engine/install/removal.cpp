#include "engine/install/removal.h"

#include <windows.h>

#include <vector>

#include "engine/shell/find_handle.h"
#include "formats/path_safety.h"
#include "engine/install/step_log.h"
#include "formats/package.h"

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
    // joined to it rather than to the first-level folder.
    const auto deeper = pattern.rfind('\\');
    const std::string searched = deeper == std::string::npos ? base : base + pattern.substr(0, deeper + 1);
    for (const std::string& name : names) {
        const std::string path = searched + name;
        if (DeleteFileA(path.c_str()))
            logStep(state, host, " Deleted original " + path);
        else
            logStep(state, host, " FAILED to deleted original " + path + " - File may be locked by other process.");
    }
}

void removalPrePass(Stream& cabinet, InstallState& state, Host& host) {
    const std::vector<std::string> removal = readRemovalList(
        cabinet, {.onHeader = [](const CabinetHeader& header) { requireSafePath("shortcut name", header.shortcut); },
                  .onEntry =
                      [](const EntryHeader& entry) {
                          requireSafePath("entry folder", entry.folder);
                          requireSafePath("file name", entry.name);
                      }});
    for (const std::string& text : removal) requireSafePath("removal string", text);

    for (const std::string& text : removal)
        removeMatchingFiles(state, host, removalFolderPart(text), removalPatternPart(text));
}

} // namespace vantrim
