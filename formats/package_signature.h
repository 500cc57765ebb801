#pragma once
// The signature of a package: a detached CMS (PKCS#7) SignedData in DER over every byte of the
// package before it, appended after the cabinet's Deflate stream with a trailer at the file's
// very end that lets a reader find it:
//
//   head | cabinet (ends with its final block) | signature (N bytes, DER) | "VtzSign1" | N (u32)
//
// Readers of the cabinet stop after its final block and never see what follows, so a signed
// package installs and lists as an unsigned one does. This file only finds and bounds the
// signature; checking it is the signing library's job, as the format knows no cryptography.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/error.h"
#include "formats/stream.h"

namespace vantrim {

inline constexpr std::string_view kSignatureMagic = "VtzSign1";
inline constexpr std::int64_t kSignatureTrailerSize = 12;   // the magic text and the length
// A signature is a few KiB (a signer's certificate and a 2048- to 4096-bit RSA value): a
// trailer that names more is refused before a byte of it is read.
inline constexpr std::int64_t kSignatureSizeLimit = 64 * 1024;

// A trailer that does not hold, as opposed to a failure to read it (any other Error).
class SignatureTrailerError : public Error {
public:
    using Error::Error;
};

struct SignaturePlace {
    std::int64_t signedSize = 0;      // the bytes that the signature covers, from the start
    std::int64_t signatureSize = 0;   // the signature's, which follow them
};

// Where the package's signature lies; nothing when the package ends in no trailer (an
// unsigned package). A trailer that does not hold (a length of 0, of more than the limit or
// past the file's start, a signature that is not one whole DER structure, a second trailer
// before the signature) raises SignatureTrailerError with a text that says why; a read that
// fails raises the stream's own error.
std::optional<SignaturePlace> findSignature(Stream& package);

// The signature's bytes, from a place that findSignature gave.
std::vector<std::uint8_t> readSignature(Stream& package, const SignaturePlace& place);

// Appends the signature and the trailer to a package written up to its end; a signature of
// more than the limit raises the one error type.
void appendSignature(Stream& package, std::span<const std::uint8_t> signature);

} // namespace vantrim
