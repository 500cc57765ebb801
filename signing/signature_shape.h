#pragma once
// The form of a package's signature, byte by byte, before any cryptography: a CMS SignedData
// in DER with one digest algorithm (SHA-256), detached data, exactly one certificate, no
// revocation lists, and one signer whose information carries no unsigned attributes. The
// signature value covers the signed attributes and, through their message digest, the
// package; the certificate is checked against the installer's own. Every other byte of the
// signature is fixed here to the one form that it may take, so that a package is accepted only
// if every byte of it, its signature included, is what its publisher made.
#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace vantrim::signing {

struct SignatureShape {
    std::span<const std::uint8_t> certificate;   // the one certificate the signature carries, in DER
};

// The signature's parts, or the text that says what in its form is wrong (as the refusal of
// a damaged package shows it).
std::variant<SignatureShape, std::string> signatureShape(std::span<const std::uint8_t> signature);

} // namespace vantrim::signing
