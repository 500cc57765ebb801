#pragma once
// The owner of a directory search handle (FindFirstFileA).
#include <windows.h>

#include "base/unique_resource.h"

namespace vantrim {

inline void closeFindHandle(HANDLE h) noexcept { FindClose(h); }
inline HANDLE noFindHandle() noexcept { return INVALID_HANDLE_VALUE; }
using UniqueFindHandle = UniqueResource<HANDLE, closeFindHandle, noFindHandle>;

} // namespace vantrim
