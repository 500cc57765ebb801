#pragma once
// A package signed in two steps by a key that vtzpack never holds (a cloud key vault, a signing
// service, an HSM behind another machine): the bytes to be signed go out, the signature value
// comes back and is put together with the certificate into the package's signature, checked
// as every signature is before it is used.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/stream.h"
#include "signing/der.h"

namespace vantrim::signing {

// The bytes that the service signs for the first contentSize bytes of the package: DER, of
// which it signs the SHA-256 with its RSA or ECDSA key (PKCS #1 v1.5 for RSA). The same
// package gives the same bytes on every run.
der::Bytes signingRequest(Stream& package, std::int64_t contentSize);

// The package's signature from the value that the service made over signingRequest's bytes
// (for ECDSA, its two numbers in DER or side by side) and the certificate of the service's
// key. A value that does not verify over this package with that certificate raises the one
// error type naming both files.
std::vector<std::uint8_t> signatureFromService(Stream& package, std::int64_t contentSize, der::View certificate,
                                               der::View value, const std::string& certificateFile,
                                               const std::string& valueFile);

} // namespace vantrim::signing
