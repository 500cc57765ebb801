#include "engine/shell/protected_folders.h"

#include <windows.h>
#include <shlobj.h>
#include <knownfolders.h>

#include <optional>
#include <string_view>
#include <vector>

#include "base/unique_resource.h"
#include "engine/backup/code_page.h"
#include "formats/win32/open_file.h"

namespace vantrim {
namespace {

constexpr const char* kProductName = "Vantrim";

// The system's own folders, of the machine and of the user, that the shell names by a CSIDL.
constexpr int kSystemFolderIds[] = {
    CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_SYSTEMX86, CSIDL_FONTS,
    CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86,
    CSIDL_COMMON_APPDATA, CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_STARTUP,
    CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_DOCUMENTS,
    CSIDL_PROFILE, CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL, CSIDL_MYMUSIC, CSIDL_MYPICTURES, CSIDL_MYVIDEO,
    CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_STARTMENU, CSIDL_PROGRAMS, CSIDL_STARTUP,
};
// Those that only have a known-folder identifier.
const KNOWNFOLDERID* const kSystemFoldersWithoutCsidl[] = {&FOLDERID_UserProfiles, &FOLDERID_Public,
                                                           &FOLDERID_Downloads};

void freeShellText(PWSTR text) noexcept { CoTaskMemFree(text); }
using ShellText = UniqueResource<PWSTR, freeShellText>;

// Compared as the file system compares names: by the system's upper-case table, whatever the
// user's language.
bool sameText(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool startsWith(std::wstring_view text, std::wstring_view start) {
    return text.size() >= start.size() && sameText(text.substr(0, start.size()), start);
}

// A text from a call that returns its length when the buffer was large enough, the size it
// needs when it was not, and 0 when it fails.
template <typename Call>
std::optional<std::wstring> askForText(Call call) {
    std::wstring text(MAX_PATH, L'\0');
    // A path can change between the two calls, so the size is asked for more than once.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD length = call(text.data(), static_cast<DWORD>(text.size()));
        if (length == 0) return std::nullopt;
        if (length < text.size()) {
            text.resize(length);
            return text;
        }
        text.resize(length);
    }
    return std::nullopt;
}

// "\\?\C:\x" and "\\.\C:\x" reach C:\x, "\\?\UNC\server\share" reaches \\server\share; the
// prefix would keep GetFullPathName from resolving "..".
std::wstring withoutDevicePrefix(const std::wstring& path) {
    if (startsWith(path, L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
    if (startsWith(path, L"\\\\?\\") || startsWith(path, L"\\\\.\\")) return path.substr(4);
    return path;
}

// Runs of backslashes after the two that begin a share's name reach one folder.
std::wstring withSingleBackslashes(const std::wstring& path) {
    std::wstring out;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (i < 2 || path[i] != L'\\' || out.back() != L'\\') out += path[i];
    return out;
}

// The long form of as much of the path as exists, then the rest as written.
std::wstring longForm(const std::wstring& path) {
    // path ends in a backslash, and so does every head tried; a drive's or share's root has
    // no short form.
    for (std::size_t end = path.size(); end > 3;) {
        const std::wstring head = path.substr(0, end);
        if (const auto whole = askForText([&](wchar_t* buffer, DWORD size) {
                return GetLongPathNameW(head.c_str(), buffer, size);
            }))
            return *whole + path.substr(end);
        const std::size_t slash = path.rfind(L'\\', end - 2);
        if (slash == std::wstring::npos) break;
        end = slash + 1;
    }
    return path;
}

// The folder's whole form, ending in a backslash: the folder that its files reach when the
// install writes them to folder + "\" + name.
std::optional<std::wstring> wholeForm(const std::wstring& folder) {
    const std::wstring below = withoutDevicePrefix(folder) + L"\\";
    const auto full = askForText([&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(below.c_str(), size, buffer, nullptr);
    });
    if (!full) return std::nullopt;
    std::wstring whole = longForm(withSingleBackslashes(*full));
    if (whole.empty() || whole.back() != L'\\') whole += L'\\';
    if (whole.size() >= 2 && whole[1] == L':' && whole[0] >= L'a' && whole[0] <= L'z')
        whole[0] = static_cast<wchar_t>(whole[0] - L'a' + L'A');
    return whole;
}

using Handle = win32::UniqueFileHandle;

// What the folder's whole form really is: the nearest part of it that exists, taken through
// every link, junction, mounted volume and drive mapped onto a folder (subst) to the final path
// that the system gives its handle, then the rest as written. Ends in a backslash.
std::wstring realForm(const std::wstring& whole) {
    for (std::size_t end = whole.size(); end >= 3;) {
        const std::wstring head = whole.substr(0, end);
        const Handle opened(CreateFileW(head.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (opened) {
            if (auto final = askForText([&](wchar_t* buffer, DWORD size) {
                    return GetFinalPathNameByHandleW(opened.get(), buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
                })) {
                std::wstring real = withoutDevicePrefix(*final);
                if (real.empty() || real.back() != L'\\') real += L'\\';
                return real + whole.substr(end);
            }
            return whole;
        }
        if (end <= 3) break;
        const std::size_t slash = whole.rfind(L'\\', end - 2);
        if (slash == std::wstring::npos) break;
        end = slash + 1;
    }
    return whole;
}

bool isRoot(const std::wstring& whole) {
    if (whole.size() == 3 && whole[1] == L':') return true;
    if (whole.rfind(L"\\\\", 0) == 0) {
        // "\\server\share\": the server and the share, each closed by a backslash.
        std::size_t parts = 0;
        for (std::size_t i = 2; i < whole.size(); ++i)
            if (whole[i] == L'\\') ++parts;
        return parts <= 2;
    }
    // A volume mounted in a folder is the root of that volume.
    std::wstring volume(whole.size() + MAX_PATH, L'\0');
    if (!GetVolumePathNameW(whole.c_str(), volume.data(), static_cast<DWORD>(volume.size()))) return false;
    volume.resize(wcslen(volume.c_str()));
    return sameText(volume, whole);
}

std::vector<std::wstring> systemFolders() {
    std::vector<std::wstring> folders;
    // Neither made nor required to exist: a folder that is not there yet is the system's all the same.
    for (const int id : kSystemFolderIds) {
        wchar_t path[MAX_PATH + 1] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, id | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, path)) &&
            path[0])
            folders.emplace_back(path);
    }
    for (const KNOWNFOLDERID* id : kSystemFoldersWithoutCsidl) {
        PWSTR raw = nullptr;
        const HRESULT result = SHGetKnownFolderPath(*id, KF_FLAG_DONT_VERIFY, nullptr, &raw);
        const ShellText path(raw);
        if (SUCCEEDED(result) && path && path.get()[0]) folders.emplace_back(path.get());
    }
    return folders;
}

FolderProtection protectionOf(const std::wstring& whole) {
    if (isRoot(whole)) return FolderProtection::DriveRoot;
    FolderProtection protection = FolderProtection::None;
    for (const std::wstring& system : systemFolders()) {
        const auto systemWhole = wholeForm(system);
        if (!systemWhole) continue;
        if (sameText(*systemWhole, whole)) return FolderProtection::SystemFolder;
        if (startsWith(*systemWhole, whole)) protection = FolderProtection::HoldsSystemFolder;
    }
    return protection;
}

std::string below(const std::string& folder, const std::string& name) {
    return folder + (!folder.empty() && folder.back() == '\\' ? "" : "\\") + name;
}

} // namespace

FolderCheck checkFolder(const std::string& folder) {
    const auto whole = wholeForm(wideOf(folder));
    if (!whole) return {FolderProtection::None, folder, folder};
    // A drive's root keeps its backslash: "C:" alone is the current folder of drive C.
    const auto shown = [](const std::wstring& path) { return path.size() > 3 ? path.substr(0, path.size() - 1) : path; };
    const std::wstring real = realForm(*whole);
    const std::string wholeText = exactNarrowOf(shown(*whole)).value_or(folder);
    // The folder is judged by what it is: a folder that is the root or a system folder under
    // another name is refused as that.
    FolderProtection protection = protectionOf(*whole);
    if (const FolderProtection really = protectionOf(real); really != FolderProtection::None) protection = really;
    return {protection, wholeText, exactNarrowOf(shown(real)).value_or(wholeText)};
}

std::string ownFolderName(const std::string& defaultFolder) {
    std::string name = defaultFolder;
    while (!name.empty() && (name.back() == '\\' || name.back() == '/')) name.pop_back();
    name.erase(0, name.find_last_of("\\/:") + 1);   // everything when there is no separator
    if (name.empty() || name == "." || name == ".." || checkFolder(defaultFolder).protection != FolderProtection::None)
        return kProductName;
    return name;
}

std::string ownFolderBelow(const std::string& folder, const std::string& defaultFolder) {
    // A default folder named like a system folder (Documents below the profile) does not
    // lead into that folder.
    const std::string own = below(folder, ownFolderName(defaultFolder));
    return checkFolder(own).protection == FolderProtection::None ? own : below(folder, kProductName);
}

} // namespace vantrim
