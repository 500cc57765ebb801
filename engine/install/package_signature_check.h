#pragma once
// A signed installer installs only what its own publisher signed: the package beside it could
// have been put there by anyone who can write to the customer's download folder.
#include <optional>

#include "engine/host.h"
#include "formats/stream.h"
#include "signing/package_signing.h"

namespace vantrim {

// With a signed installer, refuses a package that carries no signature, whose signature does
// not verify over its bytes, or whose signer's public key is not the installer's signer's, in
// that order, with the error that says which and what to do. Reads the package once, then lets
// window messages run. An unsigned installer (a developer's build) takes any package without
// reading it.
void requireAcceptedPackage(Stream& package, const std::optional<signing::Certificate>& installerSigner, Host& host);

} // namespace vantrim
