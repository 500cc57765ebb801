#include "engine/backup/file_enumeration.h"

#include <windows.h>

#include "engine/backup/code_page.h"
#include "engine/backup/path_limits.h"
#include "engine/shell/file_system.h"
#include "engine/shell/find_handle.h"
#include "formats/error.h"
#include "formats/win32/system_error.h"

namespace vantrim {
namespace {

// The search lists every entry, which is what the attribute mask 63 (read-only, hidden,
// system, volume label, directory, archive) asks for: hidden and system entries included.
constexpr const wchar_t* kEverything = L"*.*";
constexpr const char* kCannotListStart = "Cannot list the folder \"";
constexpr const char* kNameNotInCodePage = "\": its name holds characters that the system's code page cannot hold.";
constexpr const char* kCannotBackUpStart = "Cannot back up \"";

bool isFolder(const WIN32_FIND_DATAW& entry) { return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool isReparsePoint(const WIN32_FIND_DATAW& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
bool isDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

[[noreturn]] void cannotList(const std::string& folder, DWORD error) {
    throw Error(kCannotListStart + folder + "\". " + win32::systemErrorText(error), error);
}

// A folder left out would be erased for good by the next restore, so a folder that cannot be
// listed fails the walk; only a search that finds nothing at all means an empty folder.
void walk(const std::string& folder, const FolderTreeVisitor& visitor) {
    const std::string base = !folder.empty() && folder.back() == '\\' ? folder : folder + "\\";
    if (base.size() - 1 > kLongestFolderPath) cannotList(folder, ERROR_FILENAME_EXCED_RANGE);
    // The names are listed in their wide form: the 8-bit listing would give a best fit for a
    // character the code page lacks, which names another file or none.
    WIN32_FIND_DATAW entry;
    const UniqueFindHandle find(FindFirstFileW((wideOf(base) + kEverything).c_str(), &entry));
    if (!find) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return;
        cannotList(folder, error);
    }
    do {
        if (isDotEntry(entry.cFileName)) continue;
        const std::optional<std::string> name = exactNarrowOf(entry.cFileName);
        if (!name) throw Error(kCannotBackUpStart + base + shownNarrowOf(entry.cFileName) + kNameNotInCodePage);
        const std::string path = base + *name;
        if (isReparsePoint(entry)) {
            if (visitor.link) visitor.link(path, isFolder(entry));
        } else if (!isFolder(entry)) {
            if (visitor.file) visitor.file(path, (std::int64_t{entry.nFileSizeHigh} << 32) | entry.nFileSizeLow);
        } else {
            if (visitor.folder) visitor.folder(path);
            walk(path, visitor);
        }
    } while (FindNextFileW(find.get(), &entry));
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) cannotList(folder, error);
}

} // namespace

void walkFolderTree(const std::string& folder, const FolderTreeVisitor& visitor) {
    if (folderExists(folder)) walk(folder, visitor);
}

void enumerateFiles(const std::string& folder, const FoundFile& found) { walkFolderTree(folder, {.file = found}); }

void enumerateFiles(const std::string& folder, std::vector<std::string>& paths, std::vector<std::int64_t>* sizes) {
    enumerateFiles(folder, [&](const std::string& path, std::int64_t size) {
        paths.push_back(path);
        if (sizes) sizes->push_back(size);
    });
}

} // namespace vantrim
