/*
 * Tests InflateStream, which decodes Deflate data from a source as it is read. It moves only
 * forward and reports kUnknownSize until it has found the end. DecodeAheadStream gives the same
 * results while decoding on a thread of its own. The decoded streams are also checked against
 * memory streams through readRemovalList. Inputs are compressed in memory with deflateWholeStream,
 * and decoder failures are compared by message text.
 */
#include <gtest/gtest.h>

#include "formats/decode_ahead_stream.h"
#include "formats/deflate.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "formats/inflate_stream.h"
#include "formats/package.h"
#include "formats/tests/error_of.h"
#include "formats/tests/test_streams.h"

namespace vantrim {
namespace {

using testing::errorOf;
using testing::mixedBytes;
using testing::TrickleStream;

// Compresses the whole buffer at once, giving the input that the decoding streams are compared
// against.
std::string deflated(const std::string& bytes) {
    MemoryStream raw(bytes), out;
    deflateWholeStream(raw, out);
    return out.text();
}

TEST(InflateStream, DecodesWhatInflateWholeStreamDecodesInPiecesOfAnySize) {
    const std::string original = mixedBytes(1500000);
    const std::string compressed = deflated(original);
    // Pieces of 1, 4096 and 700000 bytes must all give the same result.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}, std::size_t{700000}}) {
        SCOPED_TRACE(piece);
        TrickleStream source(compressed + "TRAILING", 5000);
        InflateStream in(source);
        std::string got;
        std::string chunk(piece, '\0');
        // read returns 0 only at the end, so the loop gathers everything.
        for (std::size_t n; (n = in.read(chunk.data(), piece)) > 0;) got.append(chunk, 0, n);
        EXPECT_EQ(got.size(), original.size());
        EXPECT_TRUE(got == original);
        EXPECT_EQ(in.position(), static_cast<std::int64_t>(original.size()));
        EXPECT_EQ(in.size(), static_cast<std::int64_t>(original.size()));
        // Bytes after the Deflate data are never taken, so the source stands exactly at the
        // compressed data's end.
        EXPECT_EQ(source.position(), static_cast<std::int64_t>(compressed.size()));   // trailing bytes unread
    }
}

TEST(InflateStream, SizeIsExactAtTheEndAndUnknownBefore) {
    const std::string original = mixedBytes(1000000);
    MemoryStream source(deflated(original));
    InflateStream in(source);
    EXPECT_EQ(in.size(), InflateStream::kUnknownSize);
    in.seek(10);
    // Before the end is found, remaining is kUnknownSize minus the position, here kUnknownSize -
    // 10.
    EXPECT_EQ(in.remaining(), InflateStream::kUnknownSize - 10);
    in.seek(999990);
    char tail[10];
    in.readExact(tail, 10);
    EXPECT_EQ(std::string(tail, 10), original.substr(999990));
    // After the last byte is read, size looks ahead, finds the end and becomes exact. remaining is
    // then 0.
    EXPECT_EQ(in.size(), 1000000);   // looks ahead and finds the end
    EXPECT_EQ(in.remaining(), 0);
    EXPECT_EQ(in.read(tail, 1), 0u);
}

TEST(InflateStream, MovesForwardPastTheEndButNeverBack) {
    MemoryStream source(deflated("0123456789"));
    InflateStream in(source);
    in.seek(4);
    // readable shows the decoded bytes at the position without consuming them: at 4 of
    // "0123456789", 6 bytes from '4'.
    EXPECT_EQ(in.readable().size(), 6u);
    EXPECT_EQ(in.readable()[0], '4');
    // Moving past the end is allowed. The position becomes 25 while the size stays 10, and reads
    // give 0.
    in.seek(25);
    EXPECT_EQ(in.position(), 25);
    EXPECT_EQ(in.size(), 10);
    EXPECT_TRUE(in.readable().empty());
    char c;
    EXPECT_EQ(in.read(&c, 1), 0u);
    EXPECT_EQ(errorOf([&] { in.seek(3); }), "A decoded stream cannot move back");
}

TEST(InflateStream, FinishDecodesToTheEnd) {
    const std::string original = mixedBytes(600000);
    MemoryStream source(deflated(original));
    InflateStream in(source);
    in.seek(10);
    in.finish();
    EXPECT_EQ(in.size(), 600000);
    // The first stream left the source after the compressed data, so this one finds no bytes at
    // all.
    InflateStream again(source);   // the source stands after the stream: nothing is left
    EXPECT_EQ(errorOf([&] { again.finish(); }),
              "Compressed stream is possibly corrupted (unexpected end of compressed data)");
}

TEST(InflateStream, BrokenStreamsFailWithTheDecodersReason) {
    const std::string whole = deflated(mixedBytes(300000));
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"no bytes", "", "Compressed stream is possibly corrupted (unexpected end of compressed data)"},
        {"cut", whole.substr(0, whole.size() / 2),
         "Compressed stream is possibly corrupted (unexpected end of compressed data)"},
        {"not Deflate data", "\xFF\xFF\xFF", "Compressed stream is possibly corrupted (invalid block type)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream source(c.bytes);
        InflateStream in(source);
        EXPECT_EQ(errorOf([&] { in.finish(); }), c.error);
    }
}

// The walk gives the same result on a cabinet decoded as it is read as on one in memory.
TEST(InflateStream, TheCabinetWalkReadsItAsFromMemory) {
    Package p;
    p.program = "a.exe";
    p.shortcut = "A";
    // The first entry takes 900000 bytes, so the cut cases fall after long compressed output.
    p.entries = {{0, "", "big.bin", 1, std::vector<std::uint8_t>(900000, 'b')}, {0, "d", "f", 2, {'x', 'y', 'z'}}};
    p.removal = {"d\\*.old", ""};
    MemoryStream out;
    writeCabinet(out, p);
    const std::string whole = out.text();
    const struct {
        const char* name;
        std::string cabinet;
    } cases[] = {
        {"whole", whole},
        {"cut in the removal list", whole.substr(0, whole.size() - 2)},
        {"cut inside the last entry's data", whole.substr(0, whole.size() - 4 - 7 - 4 - 1)},
        {"cut in the last entry's fields", whole.substr(0, whole.size() - 4 - 7 - 4 - 3 - 6)},
        {"a removal string longer than the rest", whole + std::string("\xF0\xFF\xFF\x7F" "abc", 7)},
    };
    // Each case must give the same error text and the same list from memory as from the decoded
    // stream, whose size is unknown until the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> inMemory, decoded;
        MemoryStream memory(c.cabinet);
        const std::string memoryError = errorOf([&] { inMemory = readRemovalList(memory); });
        MemoryStream source(deflated(c.cabinet));
        InflateStream in(source);
        const std::string decodedError = errorOf([&] { decoded = readRemovalList(in); });
        EXPECT_EQ(decodedError, memoryError);
        EXPECT_EQ(decoded, inMemory);
    }
}

// Decoded ahead on a thread of its own, the stream gives the reader what the inflate stream
// gives: the bytes in pieces of any size, the exact size at the end, the decoder's errors.
TEST(DecodeAheadStream, ReadsAsTheInflateStream) {
    const std::string original = mixedBytes(2500000, 3);
    const std::string compressed = deflated(original);
    for (const std::size_t piece : {std::size_t{1000}, std::size_t{300000}}) {
        SCOPED_TRACE(piece);
        MemoryStream source(compressed + "TRAILING");
        DecodeAheadStream in(source);
        // Its size is also unknown until the decoding reaches the end.
        EXPECT_EQ(in.size(), InflateStream::kUnknownSize);
        std::string got, chunk(piece, '\0');
        for (std::size_t n; (n = in.read(chunk.data(), piece)) > 0;) got.append(chunk, 0, n);
        EXPECT_TRUE(got == original);
        EXPECT_EQ(in.position(), 2500000);
        EXPECT_EQ(in.size(), 2500000);
    }
    MemoryStream source(compressed);
    DecodeAheadStream in(source);
    in.seek(2499990);
    // At 2499990, ten bytes remain, and the last one is the original's last byte.
    ASSERT_EQ(in.readable().size(), 10u);
    EXPECT_EQ(in.readable()[9], static_cast<std::uint8_t>(original.back()));
    // As with InflateStream, moving past the end is allowed and moving back is not.
    in.seek(2600000);
    EXPECT_EQ(in.position(), 2600000);
    EXPECT_TRUE(in.readable().empty());
    EXPECT_EQ(in.size(), 2500000);
    EXPECT_EQ(errorOf([&] { in.seek(5); }), "A decoded stream cannot move back");
}

TEST(DecodeAheadStream, FailsWithTheDecodersErrorAndStopsWhenLeftEarly) {
    const std::string compressed = deflated(mixedBytes(2000000));
    for (const auto& [bytes, error] : {std::pair<std::string, std::string>{compressed.substr(0, compressed.size() / 2),
                                                                           "Compressed stream is possibly corrupted "
                                                                           "(unexpected end of compressed data)"},
                                       {"\xFF\xFF", "Compressed stream is possibly corrupted (invalid block type)"}}) {
        MemoryStream source(bytes);
        DecodeAheadStream in(source);
        // Seeking far ahead reaches the broken data and fails with the decoder's reason. A later
        // size call raises that same error again.
        EXPECT_EQ(errorOf([&] { in.seek(3000000); }), error);
        EXPECT_EQ(errorOf([&] { in.size(); }), error);
    }
    // Left after its first bytes, while the decoding thread waits for room: it ends at once.
    MemoryStream source(compressed);
    {
        DecodeAheadStream in(source);
        char c;
        // The first read starts the decoding. Destroying the stream at the end of this scope must
        // stop the thread while it is waiting.
        EXPECT_EQ(in.read(&c, 1), 1u);
    }
}

} // namespace
} // namespace vantrim
