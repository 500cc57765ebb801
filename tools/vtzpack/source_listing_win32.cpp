#include <windows.h>

#include <cstring>
#include <string_view>

#include "base/unique_resource.h"
#include "formats/error.h"
#include "formats/win32/open_file.h"
#include "formats/win32/system_error.h"
#include "tools/vtzpack/source_listing.h"

namespace vantrim::vtzpack {
namespace {

namespace fs = std::filesystem;
using win32::UniqueFileHandle;

void closeFind(HANDLE h) noexcept { FindClose(h); }
HANDLE noFind() noexcept { return INVALID_HANDLE_VALUE; }
using UniqueFindHandle = UniqueResource<HANDLE, closeFind, noFind>;

constexpr std::wstring_view kExtended = L"\\\\?\\", kExtendedUnc = L"\\\\?\\UNC\\", kUnc = L"\\\\";
constexpr std::wstring_view kNtPrefix = L"\\??\\";

// An absolute path with the "\\?\" prefix that lets it pass MAX_PATH characters; others as they are.
std::wstring extended(const fs::path& path) {
    const std::wstring& p = path.native();
    if (p.starts_with(kExtended) || !path.is_absolute()) return p;
    if (p.starts_with(kUnc)) return std::wstring(kExtendedUnc) + p.substr(kUnc.size());
    return std::wstring(kExtended) + p;
}

std::string shown(const fs::path& p) {
    const std::u8string s = p.generic_u8string();
    return {s.begin(), s.end()};
}

// Through every link on the way, a folder as well as a file; nothing but the name is asked for,
// so that nothing can be refused for the sharing of a file someone holds open.
UniqueFileHandle openFollowing(const fs::path& path) {
    return UniqueFileHandle(CreateFileW(extended(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Where the open file lies, without the "\\?\" prefix, as a drive letter's path or a share's;
// empty when the system cannot say, with GetLastError() set.
fs::path finalPathOf(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(n);   // n counts the terminating null when the buffer is too small
    }
    if (path.starts_with(kExtendedUnc)) return std::wstring(kUnc) + path.substr(kExtendedUnc.size());
    if (path.starts_with(kExtended)) return path.substr(kExtended.size());
    return path;
}

bool isFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// As Windows compares names.
bool sameIgnoringCase(const fs::path& a, const fs::path& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// A symbolic link and a junction name another file or folder (their tags say so), and so
// does any item whose final path lies elsewhere than where it is listed: a reparse point
// listed with no tag, or a link to a file listed as the file itself, as Wine lists the links of
// the Linux file system. Any other reparse point (a file kept in the cloud, a deduplicated one)
// is the item itself.
ItemKind kindOf(const fs::path& path, const WIN32_FIND_DATAW& listed) {
    const bool reparse = (listed.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (reparse && IsReparseTagNameSurrogate(listed.dwReserved0)) return ItemKind::link;
    const UniqueFileHandle file = openFollowing(path);
    if (!file) {
        const DWORD error = GetLastError();
        if (reparse) return ItemKind::link;   // one that leads nowhere: followLink says why
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ItemKind::gone;
        // Reading it will say what stands in the way.
        return isFolder(listed.dwFileAttributes) ? ItemKind::folder : ItemKind::file;
    }
    const fs::path real = finalPathOf(file.get());
    if (!real.empty() && !sameIgnoringCase(real, path)) return ItemKind::link;
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return ItemKind::other;
    return isFolder(listed.dwFileAttributes) ? ItemKind::folder : ItemKind::file;
}

// What FSCTL_GET_REPARSE_POINT gives for a symbolic link or a junction begins so (the driver
// kit's REPARSE_DATA_BUFFER, which the user-mode headers leave out); the names follow in a
// buffer of their own, which for a symbolic link comes after a field of flags.
struct NameSurrogateHead {
    ULONG tag;
    USHORT dataLength, reserved;
    USHORT substituteOffset, substituteLength, printOffset, printLength;
};
constexpr std::size_t kJunctionNames = sizeof(NameSurrogateHead), kSymbolicLinkNames = kJunctionNames + sizeof(ULONG);

// The path that a symbolic link or a junction holds, as its maker wrote it; empty where the
// system does not give it.
fs::path writtenIn(const fs::path& link) {
    const UniqueFileHandle file(CreateFileW(extended(link).c_str(), 0,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                            nullptr));
    if (!file) return {};
    alignas(NameSurrogateHead) BYTE buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    DWORD size = 0;
    if (!DeviceIoControl(file.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, &size, nullptr) ||
        size < sizeof(NameSurrogateHead))
        return {};
    NameSurrogateHead head;
    std::memcpy(&head, buffer, sizeof head);
    const std::size_t names = head.tag == IO_REPARSE_TAG_SYMLINK ? kSymbolicLinkNames
                              : head.tag == IO_REPARSE_TAG_MOUNT_POINT ? kJunctionNames
                                                                       : 0;
    // The name to print; some makers leave it empty, and then the name the system substitutes is
    // shown, without its "\??\" prefix. Offsets and lengths count bytes; a name that would run
    // past what the system gave is not read.
    const bool printed = head.printLength != 0;
    const std::size_t first = names + (printed ? head.printOffset : head.substituteOffset);
    const std::size_t length = printed ? head.printLength : head.substituteLength;
    if (names == 0 || length == 0 || first + length > size) return {};
    std::wstring written(length / sizeof(WCHAR), L'\0');
    std::memcpy(written.data(), buffer + first, written.size() * sizeof(WCHAR));
    if (written.starts_with(kNtPrefix)) written.erase(0, kNtPrefix.size());
    return written;
}

} // namespace

std::vector<ListedItem> listFolder(const fs::path& folder) {
    WIN32_FIND_DATAW listed;
    std::vector<ListedItem> items;
    const UniqueFindHandle find(FindFirstFileW(extended(folder / L"*").c_str(), &listed));
    if (!find) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return items;   // a drive's empty top folder lists not even "."
        throw Error("cannot list the folder \"" + shown(folder) + "\": " + win32::systemErrorText(error));
    }
    do {
        const std::wstring_view name = listed.cFileName;
        if (name == L"." || name == L"..") continue;
        items.push_back({fs::path(name), kindOf(folder / name, listed)});
    } while (FindNextFileW(find.get(), &listed));
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES)
        throw Error("cannot list the folder \"" + shown(folder) + "\": " + win32::systemErrorText(error));
    return items;
}

LinkEnd followLink(const fs::path& link) {
    LinkEnd end{};
    end.kind = LinkEnd::Kind::failed;
    end.written = writtenIn(link);
    const UniqueFileHandle file = openFollowing(link);
    if (!file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            end.kind = LinkEnd::Kind::missing;
        else if (error == ERROR_CANT_RESOLVE_FILENAME)
            end.kind = LinkEnd::Kind::chain;
        else
            end.failure = win32::systemErrorText(error);
        return end;
    }
    end.real = finalPathOf(file.get());
    BY_HANDLE_FILE_INFORMATION info;
    if (end.real.empty() || !GetFileInformationByHandle(file.get(), &info)) {
        end.failure = win32::systemErrorText(GetLastError());
        return end;
    }
    end.kind = GetFileType(file.get()) != FILE_TYPE_DISK ? LinkEnd::Kind::other
               : isFolder(info.dwFileAttributes)         ? LinkEnd::Kind::folder
                                                         : LinkEnd::Kind::file;
    return end;
}

fs::path realFolder(const fs::path& folder) {
    const UniqueFileHandle file = openFollowing(folder);
    fs::path real = file ? finalPathOf(file.get()) : fs::path();
    if (real.empty())
        throw Error("cannot open the source folder \"" + shown(folder) + "\": " + win32::systemErrorText(GetLastError()));
    return real;
}

bool sameName(const fs::path& a, const fs::path& b) { return sameIgnoringCase(a, b); }

} // namespace vantrim::vtzpack
