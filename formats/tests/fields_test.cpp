/*
 * Tests the stream field helpers and the streams they run on. writeU32 and readU32 store four
 * bytes low byte first, a string field is a four-byte count and then its bytes, and copyRawBytes
 * and skipBytes move data in chunks or move the position. MemoryStream holds its bytes in blocks
 * with a size limit and can read at an offset without moving its position. OffsetReader walks a
 * source at a position of its own, buffering small reads and fetching through the source's readAt.
 * Failures are compared by message text through errorOf.
 */
#include <gtest/gtest.h>

#include "formats/error.h"
#include "formats/fields.h"
#include "formats/offset_reader.h"
#include "formats/tests/error_of.h"
#include "formats/tests/test_streams.h"

namespace vantrim {
namespace {

using testing::TrickleStream;
using testing::errorOf;

// The low byte is written first, so 0x12345678 becomes 78 56 34 12 and 0xFFFFFFFE becomes FE FF FF
// FF.
TEST(Fields, U32IsLittleEndian) {
    MemoryStream s;
    writeU32(s, 0x12345678);
    writeU32(s, 0xFFFFFFFE);
    EXPECT_EQ(s.text(), std::string("\x78\x56\x34\x12\xFE\xFF\xFF\xFF", 8));
    s.seek(0);
    EXPECT_EQ(readU32(s), 0x12345678u);
    EXPECT_EQ(readU32(s), 0xFFFFFFFEu);
}

// Each length from 0 to 3 fails with the same message, so a short tail is never padded into a
// value.
TEST(Fields, U32WithFewerThanFourBytesLeftFails) {
    for (std::size_t left = 0; left < 4; ++left) {
        MemoryStream s(std::string(left, 'x'));
        EXPECT_EQ(errorOf([&] { readU32(s); }), "Stream read error") << left << " bytes left";
    }
}

// The empty string is four zero bytes. "Ab\xE9" is the count 3 and then the bytes as they are, the
// last one above 0x7F included, so the two fields take 4 + 7 = 11 bytes with no terminator.
TEST(Fields, StringFieldLayout) {
    MemoryStream s;
    writeString(s, "");
    writeString(s, "Ab\xE9");
    EXPECT_EQ(s.text(), std::string("\0\0\0\0\3\0\0\0Ab\xE9", 11));
    s.seek(0);
    EXPECT_EQ(readString(s), "");
    EXPECT_EQ(s.position(), 4);   // the next field starts right after the count
    EXPECT_EQ(readString(s), "Ab\xE9");
}

// The count is checked against what the stream still holds. 2^31 with 64 bytes behind it fails
// like a count one byte too large, and a count of two bytes fails while reading the count itself.
TEST(Fields, StringFieldLongerThanWhatRemainsFails) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"count one past the data", std::string("\4\0\0\0abc", 7)},
        {"count 2^31 with data", std::string("\0\0\0\x80", 4) + std::string(64, 'a')},
        {"count 2^32-1", std::string("\xFF\xFF\xFF\xFF", 4)},
        {"count cut short", std::string("\1\0", 2)},
    };
    for (const auto& c : cases) {
        MemoryStream s(c.bytes);
        std::string text = "untouched";
        // text keeps its old value, so readString throws before it returns any partial string.
        EXPECT_EQ(errorOf([&] { text = readString(s); }), "Stream read error") << c.name;
        EXPECT_EQ(text, "untouched") << c.name;
    }
}

// 150000 bytes move as 61440 + 61440 + 27120, and each chunk is asked of the source in one read of
// exactly that size.
TEST(Fields, CopyMovesBoundedChunksEachReadInFull) {
    const std::string data = testing::mixedBytes(150000);
    TrickleStream source(data, 1 << 20);
    MemoryStream destination;
    copyRawBytes(destination, source, 150000);
    EXPECT_EQ(destination.text(), data);
    EXPECT_EQ(source.reads, (std::vector<std::size_t>{61440, 61440, 27120}));
}

// Of the 70000 bytes, the first 61440-byte chunk is read and written. The second needs 61440 but
// only 8560 remain, so it fails and none of its bytes reach the destination.
TEST(Fields, CopyFromAShortSourceFailsAfterWritingWholeChunks) {
    MemoryStream source(testing::mixedBytes(70000));
    MemoryStream destination;
    EXPECT_EQ(errorOf([&] { copyRawBytes(destination, source, 130000); }), "Stream read error");
    EXPECT_EQ(destination.size(), 61440);
}

// A count of 0 means the whole source. Although the source is at its end, all 5 bytes are copied
// from offset 0 and written at the destination's position 4.
TEST(Fields, CopyOfZeroAppendsTheWholeSourceFromItsStart) {
    MemoryStream source(std::string_view("whole"));
    source.seek(5);   // at its end
    MemoryStream destination(std::string_view("pre-"));
    destination.seek(4);
    copyRawBytes(destination, source, 0);
    EXPECT_EQ(destination.text(), "pre-whole");
}

// skipBytes does not compare with the size. Position 10 is accepted, and only the read after it
// fails.
TEST(Fields, SkipPastTheEndSucceedsAndTheNextReadFails) {
    MemoryStream s(std::string_view("abcd"));
    skipBytes(s, 10);
    EXPECT_EQ(s.position(), 10);
    EXPECT_EQ(errorOf([&] { readU32(s); }), "Stream read error");
}

// Bytes 2 to 4, between the old end and the write, become zeros.
TEST(MemoryStream, WritingPastTheEndFillsTheGapWithZeros) {
    MemoryStream s(std::string_view("ab"));
    s.seek(5);
    s.writeExact("z", 1);
    EXPECT_EQ(s.text(), std::string("ab\0\0\0z", 6));
}

// With 3 MiB + 17 bytes written in 1000-byte pieces, the content spans several blocks. The 12
// bytes read from 1048570 cross offset 1048576, which the offset-read cases below mark as a
// block's end.
TEST(MemoryStream, KeepsLargeContentAcrossBlocks) {
    const std::string data = testing::mixedBytes(3 * 1024 * 1024 + 17);
    MemoryStream s;
    for (std::size_t at = 0; at < data.size(); at += 1000)
        s.writeExact(data.data() + at, std::min<std::size_t>(1000, data.size() - at));
    EXPECT_EQ(s.text(), data);
    s.seek(1048570);
    char middle[12];
    s.readExact(middle, sizeof middle);
    EXPECT_EQ(std::string(middle, 12), data.substr(1048570, 12));
}

// Seeking to kMaxSize is allowed, but writing one byte there or reserving kMaxSize + 1 throws.
// Neither failure changes the size from 0.
TEST(MemoryStream, CannotGrowPastTwoGiB) {
    MemoryStream s;
    s.seek(MemoryStream::kMaxSize);
    EXPECT_EQ(errorOf([&] { s.writeExact("x", 1); }), "Out of memory while expanding memory stream");
    EXPECT_THROW(s.reserve(MemoryStream::kMaxSize + 1), OutOfMemoryError);
    EXPECT_EQ(s.size(), 0);
}

// Decodes the expected value from a fresh stream over the same four bytes, apart from the reader
// under test.
std::uint32_t readU32At(const std::string& bytes, std::size_t at) {
    MemoryStream s(std::string_view(bytes).substr(at, 4));
    return readU32(s);
}

// Reads at offsets: the bytes from the offset on, across the blocks, as many as there are; the
// position stays where it was.
TEST(MemoryStream, ReadsAtOffsetsWithoutMovingThePosition) {
    const std::string data = testing::mixedBytes(3 * 1024 * 1024 + 17);
    MemoryStream s;
    for (std::size_t at = 0; at < data.size(); at += 1000)
        s.writeExact(data.data() + at, std::min<std::size_t>(1000, data.size() - at));
    s.seek(12345);
    const struct {
        std::int64_t offset;
        std::size_t n;
        std::size_t got;
    } cases[] = {
        {0, 10, 10},                          // the start
        {1048570, 20, 20},                    // across a block's end
        {5000, 2 * 1024 * 1024, 2 * 1024 * 1024},   // across several blocks
        {3 * 1024 * 1024 + 10, 100, 7},       // up to the end
        {3 * 1024 * 1024 + 17, 5, 0},         // at the end
        {4 * 1024 * 1024, 5, 0},              // past it
        {-1, 5, 0},                           // before the start
    };
    // Reading at 3 MiB + 10 gets 7 of 100 bytes, because 17 - 10 remain. Offsets at the end, past
    // it or below zero return 0 rather than throwing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        std::string out(c.n, '\0');
        ASSERT_EQ(s.readAt(c.offset, out.data(), c.n), c.got);
        if (c.got > 0) {
            EXPECT_EQ(out.substr(0, c.got), data.substr(static_cast<std::size_t>(c.offset), c.got));
        }
        EXPECT_EQ(s.position(), 12345);
    }
    // MemoryStream reports that it supports reads at offsets, so OffsetReader may use them on it.
    EXPECT_TRUE(s.readsAt());
}

// A walk that reads at its own position: the source's position neither moves it nor moves.
TEST(OffsetReader, WalksAtItsOwnPosition) {
    // The walk begins at 5 and reads "5678", ending at 9. Moving the source to 0 afterwards does
    // not affect it, so the next read gives "9abc". Its size is the source's 16, so at 14 only two
    // bytes remain and a read of four fails.
    MemoryStream source(std::string_view("0123456789abcdef"));
    source.seek(2);
    OffsetReader walk(source, 5);
    char four[4];
    walk.readExact(four, 4);
    EXPECT_EQ(std::string(four, 4), "5678");
    EXPECT_EQ(walk.position(), 9);
    EXPECT_EQ(source.position(), 2);
    source.seek(0);
    walk.readExact(four, 4);
    EXPECT_EQ(std::string(four, 4), "9abc");
    EXPECT_EQ(walk.size(), 16);
    walk.seek(14);
    EXPECT_EQ(errorOf([&] { walk.readExact(four, 4); }), "Stream read error");
}

// A source that counts the reads at offsets made of it.
class CountingSource final : public Stream {
public:
    explicit CountingSource(const std::string& bytes) : bytes_(bytes) {}
    // Sequential reads and writes give nothing and the position stays at 0. Bytes therefore reach
    // a reader only through readAt, and each such call is counted.
    std::size_t read(void*, std::size_t) override { return 0; }
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::int64_t position() const override { return 0; }
    void seek(std::int64_t) override {}
    std::int64_t size() const override { return bytes_.size(); }
    bool readsAt() const override { return true; }
    std::size_t readAt(std::int64_t offset, void* buffer, std::size_t n) const override {
        ++reads;
        return bytes_.readAt(offset, buffer, n);
    }
    // The counter is mutable because readAt is const.
    mutable int reads = 0;

private:
    MemoryStream bytes_;
};

// Small reads come from one read of a few kilobytes; a skip past them and a large read go to
// the source.
TEST(OffsetReader, ReadsSmallFieldsFromOneReadOfTheSource) {
    const std::string data = testing::mixedBytes(100000);
    CountingSource source(data);
    OffsetReader walk(source, 10);
    // A hundred four-byte reads cover 400 bytes from offset 10, and the source sees one read for
    // all of them.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(readU32(walk), readU32At(data, 10 + 4 * i));
    EXPECT_EQ(source.reads, 1);
    // 50000 lies outside the buffered bytes, so the next field costs a second read of the source.
    walk.seek(50000);
    EXPECT_EQ(readU32(walk), readU32At(data, 50000));
    EXPECT_EQ(source.reads, 2);
    std::string large(20000, '\0');
    // A read of 20000 bytes goes to the source directly as a third read, leaving the walk at 50004
    // + 20000 = 70004.
    walk.readExact(large.data(), large.size());
    EXPECT_EQ(large, data.substr(50004, 20000));
    EXPECT_EQ(source.reads, 3);
    EXPECT_EQ(walk.position(), 70004);
}

} // namespace
} // namespace vantrim
