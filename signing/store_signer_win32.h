#pragma once
// Signing with a certificate of the Windows certificate store, chosen by its SHA-1 thumbprint,
// with its key wherever Windows keeps it: a software key, a smart card or a USB token through
// its provider (the newer key storage or an older cryptographic provider). The key only signs
// a digest; the signature around it is put together here (signed_data.h).
#include <memory>

#include "signing/package_signing.h"

namespace vantrim::signing {

// The certificate's key, opened and tried once: a thumbprint that names no certificate of the
// store, a certificate without a key this user may use, or a key that is not the certificate's
// fails here, naming SIGN_THUMBPRINT.
std::unique_ptr<PackageSigner> storeSigner(const SigningSettings& settings);

} // namespace vantrim::signing
