#pragma once
// An ECDSA signature's two numbers r and s in the two forms that meet here: the DER sequence of
// two INTEGERs that a CMS signature holds, and the two numbers side by side at the key's
// coordinate size (IEEE P1363) that Windows' CNG and many signing services give and take.
#include <cstddef>
#include <optional>

#include "signing/der.h"

namespace vantrim::signing {

// r and s side by side, each of `size` bytes, from their DER form; nothing unless the bytes are
// exactly that form (shortest INTEGERs, each positive and of at most `size` bytes, nothing
// after them): a signature value of any other bytes is refused, not read leniently.
std::optional<der::Bytes> ecdsaSideBySide(der::View encoded, std::size_t size);

// The DER form of r and s given side by side (2 × `size` bytes) or already in DER; nothing
// when the bytes are neither.
std::optional<der::Bytes> ecdsaDer(der::View value, std::size_t size);

} // namespace vantrim::signing
