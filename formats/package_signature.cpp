/*
 * Finds, reads and appends the signature at a package's end. findSignature looks for the magic
 * text in the last 12 bytes, reads the length after it and holds that length between 1 and the
 * limit and within the bytes before the trailer. It then requires a DER sequence header at the
 * signature's start whose size equals that length, and no trailer directly before the signature.
 * readSignature reads the bytes at the place found, and appendSignature writes signature, magic
 * and length in the order findSignature reads them.
 */
#include "formats/package_signature.h"

#include <algorithm>
#include <array>
#include <string>

#include "formats/error.h"
#include "formats/fields.h"

namespace vantrim {
namespace {

constexpr std::uint8_t kDerSequence = 0x30;
// With this bit set, the length byte's low seven bits count the length bytes that follow it.
constexpr std::uint8_t kDerLongLength = 0x80;   // the low bits count the length's bytes

// Leaves the stream just past the magic text, where findSignature reads the length next.
bool magicAt(Stream& package, std::int64_t offset) {
    std::array<char, kSignatureMagic.size()> text{};
    package.seek(offset);
    package.readExact(text.data(), text.size());
    return std::string_view(text.data(), text.size()) == kSignatureMagic;
}

// The size that the DER header at the signature's start gives the whole structure, header
// included; nothing when it is no sequence of a definite length.
std::optional<std::int64_t> derSize(Stream& package, const SignaturePlace& place) {
    std::array<std::uint8_t, 6> head{};
    // Reads at most six bytes (tag, length byte, up to four length bytes), or fewer when the
    // signature is shorter, so the read stays inside the signature.
    const auto have = static_cast<std::size_t>(std::min<std::int64_t>(place.signatureSize, head.size()));
    package.seek(place.signedSize);
    package.readExact(head.data(), have);
    if (have < 2 || head[0] != kDerSequence) return std::nullopt;
    // Short form: 30 45 gives 2 + 0x45 = 71 bytes.
    if (!(head[1] & kDerLongLength)) return 2 + head[1];
    const std::size_t lengthBytes = head[1] & ~kDerLongLength;
    if (lengthBytes == 0 || lengthBytes > 4 || 2 + lengthBytes > have) return std::nullopt;
    std::int64_t length = 0;
    for (std::size_t i = 0; i < lengthBytes; ++i) length = length << 8 | head[2 + i];
    // Long form: 30 82 01 F4 gives two length bytes, length 0x01F4 = 500 and a size of 4 + 500 =
    // 504; allowing at most four length bytes keeps the shift well within 64 bits.
    return static_cast<std::int64_t>(2 + lengthBytes) + length;
}

} // namespace

std::optional<SignaturePlace> findSignature(Stream& package) {
    const std::int64_t size = package.size();
    if (size < kSignatureTrailerSize || !magicAt(package, size - kSignatureTrailerSize)) return std::nullopt;
    const std::uint32_t length = readU32(package);
    const std::int64_t before = size - kSignatureTrailerSize;
    if (length == 0) throw SignatureTrailerError("the signature trailer names a signature of 0 bytes");
    if (length > kSignatureSizeLimit)
        throw SignatureTrailerError("the signature trailer names a signature of " + std::to_string(length) +
                                    " bytes, more than the " + std::to_string(kSignatureSizeLimit) +
                                    " bytes that a package signature may have");
    if (length > before)
        throw SignatureTrailerError("the signature trailer names a signature of " + std::to_string(length) + " bytes, but only " +
                    std::to_string(before) + " bytes precede it");
    const SignaturePlace place{before - length, length};
    // An empty optional never equals the size, so a header that is no sequence, or has no definite
    // length, fails here too.
    if (derSize(package, place) != place.signatureSize)
        throw SignatureTrailerError("the signature is not one whole DER structure of the " + std::to_string(length) +
                    " bytes that its trailer names");
    if (place.signedSize >= kSignatureTrailerSize && magicAt(package, place.signedSize - kSignatureTrailerSize))
        throw SignatureTrailerError("the package holds a second signature trailer before its signature");
    return place;
}

std::vector<std::uint8_t> readSignature(Stream& package, const SignaturePlace& place) {
    std::vector<std::uint8_t> signature(static_cast<std::size_t>(place.signatureSize));
    package.seek(place.signedSize);
    package.readExact(signature.data(), signature.size());
    return signature;
}

void appendSignature(Stream& package, std::span<const std::uint8_t> signature) {
    if (signature.empty() || static_cast<std::int64_t>(signature.size()) > kSignatureSizeLimit)
        throw Error("a signature of " + std::to_string(signature.size()) + " bytes cannot be stored: a package signature " +
                    "has at most " + std::to_string(kSignatureSizeLimit) + " bytes");
    package.writeExact(signature.data(), signature.size());
    package.writeExact(kSignatureMagic.data(), kSignatureMagic.size());
    writeU32(package, static_cast<std::uint32_t>(signature.size()));
}

} // namespace vantrim
