#pragma once
// A key on a token or HSM, reached through PKCS#11 by the pkcs11 engine of libp11 (Debian's
// libengine-pkcs11-openssl): the engine finds the key that a PKCS#11 URI names, logs in with
// the PIN and signs on the token, so the key never leaves it.
#include "signing/openssl_owners.h"
#include "signing/package_signing.h"

namespace vantrim::signing {

// The token's key with its certificate (read from the certificate file), once the key is found
// and is the certificate's; any failure names the setting to look at.
KeyPair tokenPair(const SigningSettings& settings);

} // namespace vantrim::signing
