#include "engine/backup/file_enumeration.h"

#include <windows.h>

#include "engine/shell/file_system.h"
#include "engine/shell/find_handle.h"

namespace vantrim {
namespace {

// FindFirstFileA lists every entry, which is what the attribute mask 63 (read-only, hidden,
// system, volume label, directory, archive) asks for: hidden and system entries included.
constexpr const char* kEverything = "*.*";

bool isFolder(const WIN32_FIND_DATAA& entry) { return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool isReparsePoint(const WIN32_FIND_DATAA& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
bool isDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void walk(const std::string& folder, std::vector<std::string>& paths) {
    const std::string base = !folder.empty() && folder.back() == '\\' ? folder : folder + "\\";
    WIN32_FIND_DATAA entry;
    const UniqueFindHandle find(FindFirstFileA((base + kEverything).c_str(), &entry));
    if (!find) return;
    do {
        if (isDotEntry(entry.cFileName)) continue;
        if (!isFolder(entry))
            paths.push_back(base + entry.cFileName);
        else if (!isReparsePoint(entry))
            walk(base + entry.cFileName, paths);
    } while (FindNextFileA(find.get(), &entry));
}

} // namespace

void enumerateFiles(const std::string& folder, std::vector<std::string>& paths) {
    if (folderExists(folder)) walk(folder, paths);
}

} // namespace vantrim
