#pragma once
// What the two CryptoAPI pieces of the signing library share: owners of the system's handles,
// the encodings, and the reading of a message's parameters.
#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "base/unique_resource.h"
#include "signing/der.h"
#include "signing/package_signing.h"

namespace vantrim::signing::crypto_api {

inline constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

inline void closeStore(HCERTSTORE store) { CertCloseStore(store, 0); }
inline void closeMessage(HCRYPTMSG message) { CryptMsgClose(message); }
inline void freeCertificate(PCCERT_CONTEXT cert) { CertFreeCertificateContext(cert); }
using Store = UniqueResource<HCERTSTORE, closeStore>;
using Message = UniqueResource<HCRYPTMSG, closeMessage>;
using CertContext = UniqueResource<PCCERT_CONTEXT, freeCertificate>;
inline void releaseProvider(HCRYPTPROV provider) { CryptReleaseContext(provider, 0); }
inline void destroyHash(HCRYPTHASH hash) { CryptDestroyHash(hash); }
inline void destroyKey(HCRYPTKEY key) { CryptDestroyKey(key); }
using Provider = UniqueResource<HCRYPTPROV, releaseProvider>;
using Hash = UniqueResource<HCRYPTHASH, destroyHash>;
using Key = UniqueResource<HCRYPTKEY, destroyKey>;

// The parameter's bytes; empty when the message has none.
std::vector<std::uint8_t> messageParam(HCRYPTMSG message, DWORD param);
// The certificate's bytes and its name in the system's code page.
Certificate certificateOf(PCCERT_CONTEXT cert);
// Hands the first `size` bytes of the stream, read from its start, to `take` a MiB at a time,
// the last piece marked so: the package is never held whole, whatever its size. False as soon
// as `take` is.
bool eachPiece(Stream& content, std::int64_t size,
               const std::function<bool(const std::uint8_t* piece, DWORD n, bool last)>& take);

// Whether the signature value, as a CMS signature holds it (RSA's most significant byte first,
// ECDSA's two numbers in DER), signs the SHA-256 digest with the certificate's public key.
bool signatureVerifies(PCCERT_CONTEXT certificate, const std::vector<std::uint8_t>& digest, der::View value);

} // namespace vantrim::signing::crypto_api
