#pragma once
// The few fields of an X.509 certificate that a signature made with its key names: the issuer
// and serial number that identify it, and the kind of its public key.
#include <cstddef>
#include <string>
#include <variant>

#include "signing/der.h"

namespace vantrim::signing {

// The keys that a package may be signed with: RSA (2048 to 4096 bits as certificate
// authorities issue them) and ECDSA on the NIST curves P-256 and P-384.
enum class KeyKind { Rsa, EcdsaP256, EcdsaP384 };

struct CertificateFields {
    der::View issuer;   // the whole Name element
    der::View serial;   // the whole INTEGER element
    KeyKind key = KeyKind::Rsa;
};

// The fields, or what makes the bytes no certificate of a key that packages are signed with.
std::variant<CertificateFields, std::string> certificateFields(der::View certificate);

// The byte size of each of an ECDSA signature's two numbers for the key; 0 for RSA.
std::size_t ecdsaCoordinateSize(KeyKind key);

} // namespace vantrim::signing
