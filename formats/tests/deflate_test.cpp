/*
 * Tests the Deflate codec against itself and against zlib. Every kind of data must decode back,
 * and the output must be raw Deflate that zlib reads. It must match zlib's own output at the same
 * settings, whether written whole, through a kept Deflater or in pieces through a DeflateWriter.
 * Decoding must stop at the final block, and malformed data must fail with the decoder's reason
 * after writing what decoded before. Stored stretches must never form a sync marker, and the size
 * bound must hold every stream.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "formats/deflate.h"
#include "formats/error.h"
#include "formats/tests/test_streams.h"

namespace vantrim {
namespace {

using testing::TrickleStream;

std::string deflated(const std::string& data) {
    MemoryStream source(data), out;
    deflateWholeStream(source, out);
    return out.text();
}

// Decodes and returns the error message, or "(no error)". When decoded is given, it receives the
// bytes written out before the failure.
std::string inflateError(const std::string& compressed, std::string* decoded = nullptr) {
    MemoryStream source(compressed), out;
    try {
        inflateWholeStream(source, out);
    } catch (const Error& e) {
        if (decoded) *decoded = out.text();
        return e.message();
    }
    return "(no error)";
}

// Writes Deflate bits: header fields least significant bit first, Huffman codes most
// significant bit first.
class Bits {
public:
    // Appends value's n low bits, lowest first, as Deflate stores header fields; for example
    // field(1, 2) writes 1 then 0, which is block type 01.
    Bits& field(unsigned value, int n) {
        for (int i = 0; i < n; ++i) bit((value >> i) & 1);
        return *this;
    }
    // Appends value's n low bits from the highest down, the order in which Deflate packs Huffman
    // codes.
    Bits& code(unsigned value, int n) {
        for (int i = n - 1; i >= 0; --i) bit((value >> i) & 1);
        return *this;
    }
    // A partial last byte is emitted with its unused high bits zero.
    std::string bytes() const { return out_ + (used_ ? std::string(1, static_cast<char>(acc_)) : ""); }

private:
    // Bits fill each byte from its lowest bit; at the eighth bit the byte is appended and the
    // accumulator starts over.
    void bit(unsigned b) {
        acc_ |= b << used_;
        if (++used_ == 8) { out_ += static_cast<char>(acc_); acc_ = 0; used_ = 0; }
    }
    std::string out_;
    unsigned acc_ = 0;
    int used_ = 0;
};

// A final block with the fixed codes: literal 'a' (code 0x30 + 'a', 8 bits), then what follows.
Bits fixedBlockWithA() { return Bits().field(1, 1).field(1, 2).code(0x30 + 'a', 8); }

TEST(Deflate, RoundTripsAnyBytes) {
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"every byte value", [] { std::string s; for (int i = 0; i < 256; ++i) s += static_cast<char>(i); return s; }()},
        {"longer than the window", testing::mixedBytes(200000)},
        {"long run", std::string(1 << 20, 'q')},
    };
    for (const auto& c : cases) {
        const std::string packed = deflated(c.data);
        MemoryStream source(packed), out;
        inflateWholeStream(source, out);
        EXPECT_EQ(out.text(), c.data) << c.name;
        // The source ends at the stream's last byte, so inflating consumed exactly the compressed
        // bytes.
        EXPECT_EQ(source.position(), static_cast<std::int64_t>(packed.size())) << c.name;

        // The same through streams that offer no memory and move a few bytes at a time.
        TrickleStream slowSource(c.data), slowPacked, slowOut;
        deflateWholeStream(slowSource, slowPacked);
        // Rewinds the packed stream, which writing left at its end, so inflating starts from its
        // first byte.
        slowPacked.seek(0);
        inflateWholeStream(slowPacked, slowOut);
        EXPECT_EQ(slowOut.bytes(), c.data) << c.name;
    }
}

TEST(Deflate, OutputIsRawDeflateThatZlibReads) {
    const std::string data = testing::mixedBytes(100000);
    const std::string packed = deflated(data);
    z_stream z{};
    // A window bits value of -15 makes zlib read raw Deflate, with no zlib header or checksum,
    // over a 32 KiB window.
    ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
    // One byte more room than the data, so any extra output would show in the comparison.
    std::string out(data.size() + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    // No input is left over: the stream ends exactly at its last byte.
    EXPECT_EQ(z.avail_in, 0u);
    out.resize(z.total_out);
    inflateEnd(&z);
    EXPECT_EQ(out, data);
}

// zlib's own one-shot raw Deflate at the backup's settings (level 5, 32 KiB window, memory level 8).
std::string zlibDeflated(const std::string& data) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 5, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives room for the whole output, so one Z_FINISH call completes the stream.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A source that raises after a number of bytes, as a worker's source does when its run stops.
class GivingUpSource final : public Stream {
public:
    GivingUpSource(std::string bytes, std::size_t giveUpAt) : bytes_(std::move(bytes)), giveUpAt_(giveUpAt) {}
    std::size_t read(void* buffer, std::size_t n) override {
        if (position_ >= giveUpAt_) throw Error("Stopped");
        // k is the least of the request, the bytes before the give-up point and the bytes left.
        // For example, with giveUpAt 300000 and 70000-byte requests, the fifth read returns 20000
        // and the sixth throws.
        const std::size_t k = std::min({n, giveUpAt_ - position_, bytes_.size() - position_});
        std::memcpy(buffer, bytes_.data() + position_, k);
        position_ += k;
        return k;
    }
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::int64_t position() const override { return static_cast<std::int64_t>(position_); }
    void seek(std::int64_t position) override { position_ = static_cast<std::size_t>(position); }
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }

private:
    std::string bytes_;
    std::size_t giveUpAt_;
    std::size_t position_ = 0;
};

TEST(Deflate, AKeptDeflaterGivesEachStreamWhatZlibGivesIt) {
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"text and noise", testing::mixedBytes(300000, 7)},
        {"empty after a long stream", ""},
        {"one byte", "z"},
        {"long run", std::string(700000, 'r')},
        {"text and noise again", testing::mixedBytes(90000, 3)},
    };
    // One Deflater serves every case in turn, so each output matching a fresh zlib stream shows
    // that nothing carries over from the stream before.
    Deflater deflater;
    for (const auto& c : cases) {
        MemoryStream source(c.data), out;
        deflater.deflateWhole(source, out);
        EXPECT_EQ(out.text(), zlibDeflated(c.data)) << c.name;

        // The same through streams that offer no memory.
        TrickleStream slowSource(c.data, 5000), slowOut;
        deflater.deflateWhole(slowSource, slowOut);
        EXPECT_EQ(slowOut.bytes(), zlibDeflated(c.data)) << c.name << ", slow streams";
    }

    // A stream given up halfway leaves nothing behind for the next one.
    const std::string first = testing::mixedBytes(400000, 11), second = testing::mixedBytes(120000, 12);
    // Reading fails at 300000 of 400000 bytes, throwing out of deflateWhole midway; the next
    // stream must still match zlib's.
    GivingUpSource givingUp(first, 300000);
    MemoryStream discarded;
    EXPECT_THROW(deflater.deflateWhole(givingUp, discarded), Error);
    MemoryStream source(second), out;
    deflater.deflateWhole(source, out);
    EXPECT_EQ(out.text(), zlibDeflated(second));
}

// Fed in pieces of any size, the writer must give exactly deflateWholeStream's bytes for the same
// spacing and settings.
TEST(Deflate, AWriterFedInPiecesGivesTheWholeStreamsBytes) {
    // Sync points inside writes, at their ends, at the data's end, and none.
    const struct {
        const char* name;
        std::string data;
        std::int64_t spacing;
    } cases[] = {
        {"text and noise, a sync point every 100000 bytes", testing::mixedBytes(350000, 5), 100000},
        {"ends on a sync point", testing::mixedBytes(200000, 6), 100000},
        {"no sync points", testing::mixedBytes(300000, 8), 0},
        {"empty", "", 4096},
        {"one byte", "z", 1},
    };
    // Runs at the default settings and at level 9 with memory level 7.
    for (const auto& c : cases)
        for (const DeflateSettings settings : {DeflateSettings{}, DeflateSettings{.level = 9, .memLevel = 7}})
            for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}, std::size_t{100000}, std::size_t{1} << 20}) {
                // Single-byte writes run only for data of at most 1000 bytes.
                if (piece == 1 && c.data.size() > 1000) continue;
                SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(settings.level) + ", writes of " +
                             std::to_string(piece));
                MemoryStream source(c.data), whole;
                deflateWholeStream(source, whole, c.spacing, settings);
                MemoryStream out;
                DeflateWriter writer(out, c.spacing, settings);
                // The last write takes what is left; for example, 350000 bytes in 100000-byte
                // pieces end with a write of 50000.
                for (std::size_t at = 0; at < c.data.size(); at += piece)
                    writer.writeExact(c.data.data() + at, std::min(piece, c.data.size() - at));
                writer.finish();
                // The writer's size is the count of uncompressed bytes given to it, whatever the
                // compressed output's size.
                EXPECT_EQ(writer.size(), static_cast<std::int64_t>(c.data.size()));
                EXPECT_EQ(out.text(), whole.text());
            }
}

// Bytes that do not compress stored after a short block (an entry's fields) must not make the
// bytes 00 00 FF FF, which a reader looking for sync points would take for one.
TEST(Deflate, StoredStretchesMakeNoSyncMarker) {
    std::string noise(300000, '\0');
    // A fixed seed makes the noise the same on every run.
    std::mt19937 random(29);
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    const struct {
        const char* name;
        std::size_t before, stored;
    } cases[] = {
        {"40 bytes, then 64 KiB stored", 40, 65536},
        {"40 bytes, then 200000 bytes stored", 40, 200000},
        {"5000 bytes, then 300000 bytes stored", 5000, 300000},
        {"1 byte, then 131070 bytes stored", 1, 131070},
    };
    const std::string text = testing::mixedBytes(5000, 3).substr(0, 5000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is text, then noise, then the text again, split at `before` and at `before +
        // stored`.
        const std::string data = text.substr(0, c.before) + noise.substr(0, c.stored) + text;
        MemoryStream out;
        DeflateWriter writer(out, 0, DeflateSettings{.level = 7, .memLevel = 7});
        writer.writeExact(data.data(), c.before);
        // Level 0 stores the noise without compressing it; the level goes back to 7 for the
        // trailing text.
        writer.setLevel(0);
        writer.writeExact(data.data() + c.before, c.stored);
        writer.setLevel(7);
        writer.writeExact(data.data() + c.before + c.stored, text.size());
        writer.finish();
        EXPECT_EQ(out.text().find(std::string("\x00\x00\xFF\xFF", 4)), std::string::npos);
        MemoryStream source(out.text()), decoded;
        inflateWholeStream(source, decoded);
        EXPECT_EQ(decoded.text(), data);
    }
}

TEST(Deflate, InflateStopsAtTheFinalBlockAndLeavesWhatFollows) {
    const std::string data = testing::mixedBytes(300000);
    const std::string packed = deflated(data);
    // Source reads of 1 byte, 37 bytes and 1 MiB must each leave the position just past the final
    // block, before TAIL.
    for (std::size_t step : {std::size_t{1}, std::size_t{37}, std::size_t{1} << 20}) {
        TrickleStream source(packed + "TAIL", step), out;
        inflateWholeStream(source, out);
        EXPECT_EQ(out.bytes(), data) << step;
        EXPECT_EQ(source.position(), static_cast<std::int64_t>(packed.size())) << step;
    }
    MemoryStream source(packed + "TAIL"), out;
    out.writeExact("keep", 4);
    inflateWholeStream(source, out);
    EXPECT_EQ(out.text(), "keep" + data);   // appended at the position, nothing rewound
    char tail[4];
    // The four bytes after the stream are still there to read.
    source.readExact(tail, 4);
    EXPECT_EQ(std::string(tail, 4), "TAIL");
}

TEST(Deflate, MalformedDataRaisesTheDecoderReason) {
    const std::string good = deflated(testing::mixedBytes(5000));
    // Worked cases. In 0x07 the final bit is 1 and the block-type bits are 11, type 3. 0x01 starts
    // a final stored block whose length 5 is followed by 0 where its complement must be. 0xFD
    // starts a final dynamic block with HLIT 31, so 257 + 31 = 288 literal/length codes. Fixed
    // code 0xC6 is symbol 280 + 6 = 286. After 'a', the 7-bit code 1 is length symbol 257, then
    // comes the 5-bit distance code 30.
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty source", "", "Compressed stream is possibly corrupted (unexpected end of compressed data)"},
        {"cut short", good.substr(0, good.size() / 2),
         "Compressed stream is possibly corrupted (unexpected end of compressed data)"},
        {"block type 3", "\x07", "Compressed stream is possibly corrupted (invalid block type)"},
        {"stored length and complement disagree", std::string("\x01\x05\x00\x00\x00", 5),
         "Compressed stream is possibly corrupted (invalid stored block lengths)"},
        {"more than 286 literal/length codes", std::string("\xFD\x00\x00", 3),
         "Compressed stream is possibly corrupted (too many length or distance symbols)"},
        {"length symbol 286", fixedBlockWithA().code(0xC6, 8).bytes(),
         "Compressed stream is possibly corrupted (invalid literal/length code)"},
        {"distance symbol 30", fixedBlockWithA().code(1, 7).code(30, 5).bytes(),
         "Compressed stream is possibly corrupted (invalid distance code)"},
    };
    for (const auto& c : cases) EXPECT_EQ(inflateError(c.bytes), c.message) << c.name;
}

TEST(Deflate, BytesDecodedBeforeAnErrorAreWritten) {
    std::string decoded;
    // The literal 'a' decodes before the invalid length symbol 286 and stays written after the
    // error.
    EXPECT_EQ(inflateError(fixedBlockWithA().code(0xC6, 8).bytes(), &decoded),
              "Compressed stream is possibly corrupted (invalid literal/length code)");
    EXPECT_EQ(decoded, "a");
}

} // namespace
} // namespace vantrim

namespace vantrim {
namespace {

// The room counted for a file in a backup archive before it is written holds its Deflate
// stream, for data that does not compress at all (the worst case), that compresses, and for
// the smallest sizes; and the bound stays close, so that a disk is not refused for nothing.
TEST(Deflate, TheSizeAtMostHoldsEveryStream) {
    // Pseudo-random bytes from a fixed seed, grown until they reach 3,000,000 bytes; the same on
    // every run.
    std::string noise;
    for (unsigned x = 7; noise.size() < 3000000;) {
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>(x >> 23);
    }
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"one byte", "x"},
        {"a hundred bytes of noise", noise.substr(0, 100)},
        {"64 KiB of noise", noise.substr(0, 65536)},
        {"3 MB of noise", noise},
        {"3 MB of text and noise", testing::mixedBytes(3000000, 5)},
        {"zeros", std::string(1000000, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t size = deflated(c.data).size();
        EXPECT_LE(size, deflatedSizeAtMost(c.data.size()));
        // The bound may exceed the input by at most a thousandth plus 100 bytes; for 3,000,000
        // bytes that is 3,003,100.
        EXPECT_LE(deflatedSizeAtMost(c.data.size()), c.data.size() + c.data.size() / 1000 + 100);
    }
}

} // namespace
} // namespace vantrim
