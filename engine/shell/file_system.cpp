#include "engine/shell/file_system.h"

#include <windows.h>

#include "engine/shell/find_handle.h"
#include "engine/shell/folder_part.h"
#include "formats/error.h"

namespace vantrim {
namespace {

constexpr const char* kUnableToCreateDirectory = "Unable to create directory";

} // namespace

bool folderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool fileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) return false;
    // A file that another program holds locked may refuse its attributes while its directory
    // still lists it.
    WIN32_FIND_DATAA entry{};
    const UniqueFindHandle search(FindFirstFileA(path.c_str(), &entry));
    return search && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool forceFolders(const std::string& path) {
    if (path.empty()) throw Error(kUnableToCreateDirectory);
    std::string folder = path;
    // A folder typed with trailing backslashes is the folder without them.
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    const std::string parent = folderPart(folder);
    if (folder.size() < 3 || folderExists(folder) || parent == folder) return true;
    return forceFolders(parent) && CreateDirectoryA(folder.c_str(), nullptr) != 0;
}

} // namespace vantrim
