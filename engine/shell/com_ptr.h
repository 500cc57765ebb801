#pragma once
// An owned COM interface pointer: released once, on every path.
#include "base/unique_resource.h"

namespace vantrim {

template <typename Interface>
void releaseInterface(Interface* p) noexcept {
    p->Release();
}

template <typename Interface>
using ComPtr = UniqueResource<Interface*, releaseInterface<Interface>>;

} // namespace vantrim
