#pragma once
// Signed packages shaped for the tests of the installer's check: the places of a signed
// package's trailer at which a changed byte must be refused, and a package whose cabinet goes
// on through its own signature (a trailer that names a signed size inside the cabinet).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/memory_stream.h"
#include "formats/package.h"
#include "formats/package_signature.h"
#include "signing/package_signing.h"

namespace vantrim::signing::fixtures {

struct TrailerPlace {
    std::string name;
    std::int64_t offset;   // from the package's start
    bool readAsUnsigned;   // a changed magic text leaves no trailer: an unsigned package
};

// Some 30 places spread over the signature and trailer that follow `signedSize` bytes: the
// signature's outer fields, the certificate in it from its first byte to its last, the signer's
// information, the signature value, the trailer's length and its magic text. `certificate` is
// the DER of the certificate in the signature; the places in it are those of the fixtures' RSA
// 2048 certificates, which make_signing_fixtures.py makes alike.
inline std::vector<TrailerPlace> trailerPlaces(const std::string& package, std::int64_t signedSize,
                                               const std::vector<std::uint8_t>& certificate) {
    const auto size = static_cast<std::int64_t>(package.size());
    const std::int64_t end = size - kSignatureTrailerSize;   // the signature's end
    const std::string der(certificate.begin(), certificate.end());
    const auto found = package.find(der, static_cast<std::size_t>(signedSize));
    if (found == std::string::npos) return {};
    const auto cert = static_cast<std::int64_t>(found), certSize = static_cast<std::int64_t>(der.size());
    return {
        {"the signature's first byte (its tag)", signedSize, false},
        {"the signature's length", signedSize + 2, false},
        {"its content type", signedSize + 12, false},
        {"the signed data's version", signedSize + 25, false},
        {"its digest algorithm", signedSize + 36, false},
        {"its content type of the signed data", signedSize + 52, false},
        {"the certificate set's tag", cert - 4, false},
        {"the certificate's tag", cert, false},
        {"the certificate's serial number", cert + 16, false},
        {"the certificate's issuer", cert + 75, false},
        {"the certificate's validity", cert + 95, false},
        {"the certificate's subject", cert + 135, false},
        {"the certificate's public key", cert + 300, false},
        {"the certificate's extensions", cert + 460, false},
        {"the certificate's own signature", cert + certSize - 40, false},
        // The count of unused bits before the RSA 2048 signature's 256 bytes, which its own
        // signature does not cover: CryptoAPI verified the certificate with it changed.
        {"the certificate's own signature's unused bits", cert + certSize - 257, false},
        {"the certificate's last byte", cert + certSize - 1, false},
        {"the signer set's tag", cert + certSize, false},
        {"the signer's version", cert + certSize + 10, false},
        {"the signer's identifier", cert + certSize + 20, false},
        {"the signer's information, half way", (cert + certSize + end - 256) / 2, false},
        {"the signature algorithm", end - 256 - 8, false},
        {"the signature value's first byte", end - 256, false},
        {"the signature value, half way", end - 128, false},
        {"the signature value's last byte", end - 1, false},
        {"the trailer's magic text, first byte", end, true},
        {"the trailer's magic text, last byte", end + 7, true},
        {"the trailer's length, lowest byte", end + 8, false},
        {"the trailer's length, second byte", end + 9, false},
        {"the trailer's length, highest byte", end + 11, false},
    };
}

inline std::string u32Bytes(std::uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v >> 16 & 0xFF),
            static_cast<char>(v >> 24)};
}

// A stored Deflate block of the bytes (at most 65,535), the stream's last when `last`.
inline std::string storedBlock(const std::string& bytes, bool last) {
    const auto n = static_cast<std::uint16_t>(bytes.size());
    const std::string lengths = u32Bytes(n | static_cast<std::uint32_t>(static_cast<std::uint16_t>(~n)) << 16);
    return std::string(1, last ? '\x01' : '\x00') + lengths + bytes;
}

// A package signed with the settings whose cabinet's last entry holds the package's own
// signature as its data: the signature covers the head and the cabinet up to that data, and
// the cabinet's compressed stream runs on through the signature to the trailer. Its signature
// verifies, and its cabinet decodes whole; only where the cabinet ends tells it from a package
// as vtzpack makes one.
inline std::string packageHoldingItsSignature(const Package& package, const SigningSettings& settings) {
    std::size_t signatureSize = 0;
    for (;;) {
        MemoryStream prefix;
        writePackageHead(prefix, package.head);
        MemoryStream cabinet;
        writeCabinetHeader(cabinet, {package.program, package.pacing, package.shortcut, 1});
        writeEntryHeader(cabinet, {0, "", "signature.bin", 0x52A76841, static_cast<std::uint32_t>(signatureSize)});
        const std::string head = prefix.text(), fields = cabinet.text();
        const std::string last = storedBlock(std::string(signatureSize, '\0'), true);
        const std::string signedBytes = head + storedBlock(fields, false) + last.substr(0, 5);
        MemoryStream content(signedBytes);
        const std::vector<std::uint8_t> signature = signDetached(content, content.size(), settings);
        if (signature.size() == signatureSize)
            return signedBytes + std::string(signature.begin(), signature.end()) +
                   std::string(kSignatureMagic) + u32Bytes(static_cast<std::uint32_t>(signatureSize));
        signatureSize = signature.size();
    }
}

} // namespace vantrim::signing::fixtures
