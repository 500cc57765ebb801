#pragma once
// Opening a file in one of the three modes without raising, for the operations that report
// failure through their result (the file stamp operations).
#include <windows.h>

#include <string>

#include "base/unique_resource.h"
#include "formats/file_stream.h"

namespace vantrim::win32 {

inline void closeHandleKeepingError(HANDLE h) noexcept {
    const DWORD error = GetLastError();
    CloseHandle(h);
    SetLastError(error);
}

inline HANDLE invalidHandle() noexcept { return INVALID_HANDLE_VALUE; }

using UniqueFileHandle = UniqueResource<HANDLE, closeHandleKeepingError, invalidHandle>;

// INVALID_HANDLE_VALUE on failure, with GetLastError() set.
UniqueFileHandle openFile(const std::string& path, OpenMode mode);

} // namespace vantrim::win32
