#pragma once
// A package's signature assembled from its parts: the signed attributes (the bytes that the
// signer's key signs, which carry the package's SHA-256), the signer's certificate and the
// signature value that the key made over them. It has the one form that the check accepts
// (signature_shape.h), whichever key made the value: a token's, a key of the Windows
// certificate store, or a signing service's.
#include <array>
#include <cstdint>
#include <string>

#include "signing/der.h"

namespace vantrim::signing {

using Sha256Digest = std::array<std::uint8_t, 32>;

// The signed attributes over a package of that digest (its content type and its message
// digest, nothing that changes from one run to the next) in the DER form that is signed.
der::Bytes signedAttributes(const Sha256Digest& packageDigest);

// The detached CMS SignedData of the signer's certificate over the signed attributes, with the
// signature value as the key gave it: RSA's, or ECDSA's in DER or side by side (ecdsa_value.h).
// A certificate of any other key, or an ECDSA value of neither form, raises the one error type
// with a text that names `certificateName`.
der::Bytes signedData(der::View certificate, der::View attributes, der::View signatureValue,
                      const std::string& certificateName);

} // namespace vantrim::signing
