#include "engine/shell/shell_folders.h"

#include <shlobj.h>

#include "base/unique_resource.h"
#include "engine/shell/com_ptr.h"
#include "formats/error.h"

namespace vantrim {
namespace {

constexpr const char* kInvalidPidlError = "SHGetPathFromIDList failed : invalid pidl";

} // namespace

void specialFolderPath(HWND owner, int folderId, std::string& path) {
    IMalloc* rawAllocator = nullptr;
    if (FAILED(SHGetMalloc(&rawAllocator)) || !rawAllocator) return;
    const ComPtr<IMalloc> allocator(rawAllocator);

    // A failed lookup leaves no list, which the path query below reports.
    LPITEMIDLIST list = nullptr;
    (void)SHGetSpecialFolderLocation(owner, folderId, &list);
    // The list belongs to the allocator, so it is freed before the allocator is released.
    const ScopeExit freeList([&] {
        if (list) allocator.get()->Free(list);
    });

    char buffer[MAX_PATH + 1] = {};
    if (!list || !SHGetPathFromIDListA(list, buffer)) throw Error(kInvalidPidlError);
    path = buffer;
}

void desktopFolder(HWND owner, std::string& path) {
    specialFolderPath(owner, CSIDL_DESKTOP, path);
}

} // namespace vantrim
