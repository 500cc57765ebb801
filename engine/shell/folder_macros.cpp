#include "engine/shell/folder_macros.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <optional>

namespace vantrim {
namespace {

constexpr const char* kPersonalFolderMacro = "personal folder";
constexpr const char* kProgramFilesMacro = "program files";

// Only A-Z: the user's locale must not decide what counts as a macro.
std::string asciiLower(std::string text) {
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

std::optional<int> folderOfMacro(const std::string& name) {
    if (name == kPersonalFolderMacro) return CSIDL_PERSONAL;
    if (name == kProgramFilesMacro) return CSIDL_PROGRAM_FILES;
    return std::nullopt;
}

} // namespace

std::string expandFolderMacros(const std::string& text) {
    const std::size_t open = text.find('{');
    const std::size_t close = text.find('}');
    if (open == std::string::npos || close == std::string::npos) return text;
    const std::string name = close > open ? asciiLower(text.substr(open + 1, close - open - 1)) : std::string();
    const std::optional<int> folderId = folderOfMacro(name);
    if (!folderId) return text;

    char buffer[MAX_PATH + 1] = {};
    if (SHGetFolderPathA(nullptr, *folderId | CSIDL_FLAG_CREATE, nullptr, 0, buffer) < 0) return text;
    std::string folder = buffer;
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    // The character after "}" is the separator in the normal case; it goes whatever it is.
    return folder + text.substr(std::min(close + 2, text.size()));
}

} // namespace vantrim
