#pragma once
// The certificate that signed this program's own file (SETUP.EXE's Authenticode signature).
#include <optional>

#include "signing/package_signing.h"

namespace vantrim {

// Nothing for an unsigned program, a developer's build.
std::optional<signing::Certificate> ownSigner();

} // namespace vantrim
