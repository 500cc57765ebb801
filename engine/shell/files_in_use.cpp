/*
 * Checks, before an operation changes anything, whether each listed file can be opened for its
 * change with no sharing, and names the program holding a refused file. firstFileInUse tries each
 * file in order, closes it at once, skips files that are not there, and stops at the first
 * refusal. Only for a sharing or lock violation does it call programHolding, which loads the
 * Restart Manager library from the system folder on each call. The text helpers turn the result
 * into message parts.
 */
#include "engine/shell/files_in_use.h"

#include <windows.h>
#include <restartmanager.h>

#include <vector>

#include "base/unique_resource.h"

namespace vantrim {
namespace {

using StartSession = DWORD(WINAPI*)(DWORD*, DWORD, WCHAR*);
using RegisterResources = DWORD(WINAPI*)(DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*);
using GetList = DWORD(WINAPI*)(DWORD, UINT*, UINT*, RM_PROCESS_INFO*, LPDWORD);
using EndSession = DWORD(WINAPI*)(DWORD);

// CreateFileA signals failure with INVALID_HANDLE_VALUE rather than null, so that is the value
// FileHandle treats as empty.
HANDLE invalidHandle() { return INVALID_HANDLE_VALUE; }
using FileHandle = UniqueResource<HANDLE, CloseHandle, invalidHandle>;
using Library = UniqueResource<HMODULE, FreeLibrary>;

// Two passes in the ANSI code page: the first asks for the length, the second fills the string.
// Empty text gives an empty result.
std::wstring wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

std::string ansi(const std::wstring& text) {
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
    return out;
}

// GetProcAddress gives null for a missing export, and the caller checks every pointer before using
// any.
template <typename Function>
Function find(HMODULE library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

bool isAbsent(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

} // namespace

bool FileInUse::heldByAnother() const { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

std::optional<FileInUse> firstFileInUse(const std::vector<FileChange>& files) {
    for (const FileChange& file : files) {
        // Share mode 0 makes the open fail while any other handle to the file is open. The handle
        // closes at the end of the loop body.
        const FileHandle opened(CreateFileA(file.path.c_str(), file.access, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (opened) continue;
        const DWORD error = GetLastError();
        if (isAbsent(error)) continue;
        // Errors other than a sharing or lock violation, such as access denied, are also returned,
        // but with an empty program.
        FileInUse held{file.path, error, {}};
        if (held.heldByAnother()) held.program = programHolding(file.path);
        return held;
    }
    return std::nullopt;
}

std::string inUseText(const FileInUse& held, const std::string& need) {
    return "the file \"" + held.path + "\" is in use by " + (held.program.empty() ? "another program" : held.program) +
           ", and " + need;
}

std::string closeProgramText(const FileInUse& held) {
    return "Please close " + (held.program.empty() ? std::string("that program") : held.program);
}

std::string programHolding(const std::string& path) {
    // From the system folder only, like every DLL the program loads.
    char system[MAX_PATH + 1] = {};
    // A result of MAX_PATH or more means the buffer was too short, and the call then reports the
    // size it needed.
    const UINT length = GetSystemDirectoryA(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    const Library library(LoadLibraryA((std::string(system, length) + "\\rstrtmgr.dll").c_str()));
    if (!library) return {};
    const auto start = find<StartSession>(library.get(), "RmStartSession");
    const auto registerFiles = find<RegisterResources>(library.get(), "RmRegisterResources");
    const auto list = find<GetList>(library.get(), "RmGetList");
    const auto end = find<EndSession>(library.get(), "RmEndSession");
    if (!start || !registerFiles || !list || !end) return {};

    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (start(&session, 0, key) != ERROR_SUCCESS) return {};
    // Once a session has started, it is ended on every return that follows.
    const ScopeExit endSession([&] { end(session); });
    const std::wstring file = wide(path);
    LPCWSTR names[] = {file.c_str()};
    if (registerFiles(session, 1, names, 0, nullptr, 0, nullptr) != ERROR_SUCCESS) return {};
    // The list may grow between the two questions; the first holder is named.
    std::vector<RM_PROCESS_INFO> holders(1);
    // On ERROR_MORE_DATA, needed holds the current count, so the array is resized and the call
    // repeated. After three growths it gives up and returns empty.
    for (int attempt = 0; attempt < 3; ++attempt) {
        UINT needed = 0;
        UINT count = static_cast<UINT>(holders.size());
        DWORD reasons = 0;
        const DWORD result = list(session, &needed, &count, holders.data(), &reasons);
        if (result == ERROR_MORE_DATA) {
            holders.resize(needed);
            continue;
        }
        // A count of zero means the Restart Manager found no holder.
        if (result != ERROR_SUCCESS || count == 0) return {};
        return ansi(holders[0].strAppName);
    }
    return {};
}

} // namespace vantrim
