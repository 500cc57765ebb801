/*
 * Tests that locate, read and append a signature stored after a package. The signature is a DER
 * blob followed by a 12-byte trailer made of the magic text "VtzSign1" and a little-endian 32-bit
 * length. A table of byte layouts checks that findSignature either returns where the signed bytes
 * end and how long the signature is, or refuses with an exact message. Other tests check that
 * appendSignature writes the layout that findSignature and readSignature take back, and that
 * readPackage ignores it. A stream that fails any read before its trailer shows that an oversized
 * length is refused from the trailer alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "formats/memory_stream.h"
#include "formats/package.h"
#include "formats/package_signature.h"
#include "formats/tests/error_of.h"

namespace vantrim {
namespace {

using testing::errorOf;

// Encodes v low byte first, so 0x12345678 gives the bytes 78 56 34 12, the order in which the
// trailer stores its length.
std::string u32(std::uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v >> 16 & 0xFF),
            static_cast<char>(v >> 24)};
}

// Eight bytes of magic text and then the four length bytes: a 5-byte signature leaves 5 + 12 bytes
// after the package.
std::string trailer(std::uint32_t length) { return std::string("VtzSign1") + u32(length); }

// A small unsigned package with one two-byte entry, written by writePackage, so that each case
// appends its trailer to real package bytes.
std::string packageBytes() {
    Package p;
    p.head = {"MV Nordlys", "{program files}\\Vantrim"};
    p.program = "bin\\Vantrim.exe";
    p.shortcut = "Vantrim.exe";
    p.entries = {{0, "", "readme.txt", 0x52A76841, {'h', 'i'}}};
    p.removal = {"bin\\*.tmp"};
    MemoryStream out;
    writePackage(out, p);
    return out.text();
}

// A DER sequence of the given content length, with a long-form length from 128 bytes on.
std::string derSequence(std::size_t content) {
    std::string der = "\x30";
    // Tag 0x30 is a DER sequence. Under 128 content bytes the length takes one byte, so
    // derSequence(3) is 5 bytes. From 128 on, 0x82 and two big-endian bytes follow, so
    // derSequence(300) is 304 bytes and derSequence(65532) is exactly 65536.
    if (content < 0x80) der += static_cast<char>(content);
    else der += std::string("\x82") + static_cast<char>(content >> 8) + static_cast<char>(content & 0xFF);
    return der + std::string(content, 'x');
}

// A row of the table. place is set when a signature is found and error holds the exact refusal
// message; a row with neither means the file reads as unsigned.
struct TrailerCase {
    const char* name;
    std::string bytes;
    std::optional<SignaturePlace> place;   // when found
    std::string error;                     // when refused; empty otherwise
};

TEST(PackageSignature, FindsBoundsOrRefusesEachTrailer) {
    const std::string package = packageBytes();
    // Every found place reports this as signedSize, because each signature here starts right after
    // the package.
    const auto size = static_cast<std::int64_t>(package.size());
    // 5 and 304 bytes long, one on each side of the short-form length limit.
    const std::string small = derSequence(3), large = derSequence(300);
    // Only a full trailer counts: bare magic text or a file shorter than 12 bytes reads as
    // unsigned. After package + small, size + 5 bytes precede the trailer, so naming size + 6 is
    // one too many. The 65536 limit is inclusive and the length is unsigned, so 0xFFFFFFFF prints
    // as 4294967295. The named bytes must be exactly one DER structure. A trailer right before the
    // last signature is refused.
    const TrailerCase cases[] = {
        {"unsigned package", package, std::nullopt, ""},
        {"short signature", package + small + trailer(5), SignaturePlace{size, 5}, ""},
        {"signature with a long-form length", package + large + trailer(304), SignaturePlace{size, 304}, ""},
        {"magic text without its length (read as unsigned)", package + "VtzSign1", std::nullopt, ""},
        {"file shorter than a trailer", "VtzSig", std::nullopt, ""},
        {"length of 0", package + trailer(0), std::nullopt, "the signature trailer names a signature of 0 bytes"},
        {"length past the file's start", package + small + trailer(size + 6), std::nullopt,
         "the signature trailer names a signature of " + std::to_string(size + 6) + " bytes, but only " +
             std::to_string(size + 5) + " bytes precede it"},
        {"length past the limit", package + small + trailer(0x7FFFFFFF), std::nullopt,
         "the signature trailer names a signature of 2147483647 bytes, more than the 65536 bytes that a package "
         "signature may have"},
        {"length of all 32 bits", package + trailer(0xFFFFFFFF), std::nullopt,
         "the signature trailer names a signature of 4294967295 bytes, more than the 65536 bytes that a package "
         "signature may have"},
        {"length of the limit", package + derSequence(65532) + trailer(65536), SignaturePlace{size, 65536}, ""},
        {"length a byte past the limit", package + derSequence(65533) + trailer(65537), std::nullopt,
         "the signature trailer names a signature of 65537 bytes, more than the 65536 bytes that a package "
         "signature may have"},
        {"a trailer alone", trailer(1), std::nullopt,
         "the signature trailer names a signature of 1 bytes, but only 0 bytes precede it"},
        {"garbage, no DER sequence", package + "garbage" + trailer(7), std::nullopt,
         "the signature is not one whole DER structure of the 7 bytes that its trailer names"},
        {"DER shorter than named", package + small + "!" + trailer(6), std::nullopt,
         "the signature is not one whole DER structure of the 6 bytes that its trailer names"},
        {"DER longer than named", package + small.substr(0, 4) + trailer(4), std::nullopt,
         "the signature is not one whole DER structure of the 4 bytes that its trailer names"},
        {"DER of an indefinite length", package + "\x30\x80xx" + trailer(4), std::nullopt,
         "the signature is not one whole DER structure of the 4 bytes that its trailer names"},
        {"DER length of 5 bytes", package + std::string("\x30\x85\x00\x00\x00\x00\x01x", 8) + trailer(8), std::nullopt,
         "the signature is not one whole DER structure of the 8 bytes that its trailer names"},
        {"a second trailer", package + small + trailer(5) + small + trailer(5), std::nullopt,
         "the package holds a second signature trailer before its signature"},
    };
    // Each row gets its own stream, so a position left by one row's call cannot reach the next.
    for (const TrailerCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream(c.bytes);
        // The place is returned out of the call rather than assigned inside a lambda: built by
        // the Windows compiler (GCC 12, -O2), such a variable was seen to keep the previous
        // row's place when the call raised.
        std::string error = "(no error)";
        // The error text stays "(no error)" unless findSignature throws an Error, in which case
        // the place is empty.
        const std::optional<SignaturePlace> place = [&]() -> std::optional<SignaturePlace> {
            try {
                return findSignature(stream);
            } catch (const Error& e) {
                error = e.message();
                return std::nullopt;
            }
        }();
        // A row that expects success compares against the placeholder, so any unexpected throw
        // shows its message.
        EXPECT_EQ(error, c.error.empty() ? "(no error)" : c.error);
        // ASSERT ends the whole test here, before c.place is dereferenced, if the two disagree on
        // having a place.
        ASSERT_EQ(place.has_value(), c.place.has_value());
        if (place) {
            EXPECT_EQ(place->signedSize, c.place->signedSize);
            EXPECT_EQ(place->signatureSize, c.place->signatureSize);
        }
    }
}

TEST(PackageSignature, AppendedSignatureIsFoundAndReadersIgnoreIt) {
    const std::string unsignedBytes = packageBytes();
    MemoryStream stream(unsignedBytes);
    // The position is put at the end first, so the expected bytes are the package, then the
    // signature, then the trailer.
    stream.seek(stream.size());
    const std::string der = derSequence(200);
    appendSignature(stream, std::span(reinterpret_cast<const std::uint8_t*>(der.data()), der.size()));
    // 200 content bytes make a 204-byte long-form sequence, and the trailer names those 204.
    EXPECT_EQ(stream.text(), unsignedBytes + der + trailer(204));

    const auto place = findSignature(stream);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->signedSize, static_cast<std::int64_t>(unsignedBytes.size()));
    // The place from findSignature is what readSignature uses to pull the signature bytes back
    // out.
    const auto signature = readSignature(stream, *place);
    EXPECT_EQ(std::string(signature.begin(), signature.end()), der);

    // Every reader of the package stops after the cabinet's final block.
    stream.seek(0);
    // A signed stream read from offset 0 must give the same package as the unsigned bytes alone.
    const Package read = readPackage(stream);
    MemoryStream plain(unsignedBytes);
    const Package expected = readPackage(plain);
    EXPECT_EQ(read.head.ship, expected.head.ship);
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].data, expected.entries[0].data);
    EXPECT_EQ(read.removal, expected.removal);
}

TEST(PackageSignature, SignatureOfNoneOrMoreThanTheLimitIsNotAppended) {
    MemoryStream stream;
    // An empty span and 65537 bytes are both refused, with the same 65536-byte bound in the
    // message.
    EXPECT_EQ(errorOf([&] { appendSignature(stream, {}); }),
              "a signature of 0 bytes cannot be stored: a package signature has at most 65536 bytes");
    const std::vector<std::uint8_t> large(65537, 0x30);
    EXPECT_EQ(errorOf([&] { appendSignature(stream, large); }),
              "a signature of 65537 bytes cannot be stored: a package signature has at most 65536 bytes");
    // Neither refusal left any byte behind.
    EXPECT_EQ(stream.size(), 0);
}

// A package of 100 MiB and more whose trailer names a signature of 100 MiB: only the trailer
// is there to read, and any other byte asked for fails the test.
class TrailerOnlyStream final : public Stream {
public:
    // 150 MiB, so a 100 MiB signature does fit before the trailer and only the 65536-byte limit
    // can refuse it.
    static constexpr std::int64_t kSize = 150 * 1024 * 1024;
    explicit TrailerOnlyStream(std::string trailer) : trailer_(std::move(trailer)) {}
    std::size_t read(void* buffer, std::size_t n) override {
        // The trailer fills the last trailer_.size() bytes. A read starting before them records a
        // test failure and returns nothing.
        const std::int64_t start = kSize - static_cast<std::int64_t>(trailer_.size());
        if (position_ < start) {
            ADD_FAILURE() << "read " << n << " bytes at " << position_;
            return 0;
        }
        // Clipped to what remains before kSize, so a read at the end returns 0.
        const std::size_t k = std::min<std::size_t>(n, static_cast<std::size_t>(kSize - position_));
        std::memcpy(buffer, trailer_.data() + (position_ - start), k);
        position_ += static_cast<std::int64_t>(k);
        return k;
    }
    // Writes are dropped: only reads are exercised.
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::int64_t position() const override { return position_; }
    void seek(std::int64_t position) override { position_ = position; }
    std::int64_t size() const override { return kSize; }

private:
    std::string trailer_;
    std::int64_t position_ = 0;
};

TEST(PackageSignature, SignatureOf100MiBIsRefusedWithoutReadingIt) {
    // 100 * 1024 * 1024 is 104857600, the number the message must show.
    TrailerOnlyStream stream(trailer(100 * 1024 * 1024));
    EXPECT_EQ(errorOf([&] { findSignature(stream); }),
              "the signature trailer names a signature of 104857600 bytes, more than the 65536 bytes that a package "
              "signature may have");
}

} // namespace
} // namespace vantrim
