#include <gtest/gtest.h>
#include <zlib.h>

#include "formats/decode_ahead_stream.h"
#include "formats/deflate.h"
#include "formats/error.h"
#include "formats/inflate_stream.h"
#include "formats/inflater.h"
#include "formats/memory_stream.h"
#include "formats/restart_points.h"
#include "formats/tests/error_of.h"
#include "formats/tests/test_streams.h"

namespace vantrim {
namespace {

using testing::errorOf;
using testing::deflatedInPieces;
using testing::mixedBytes;

std::string deflated(const std::string& bytes) {
    MemoryStream raw(bytes), out;
    deflateWholeStream(raw, out);
    return out.text();
}

std::string decodedFrom(Inflater& in) {
    std::string got;
    std::string chunk(100000, '\0');
    for (std::size_t n; (n = in.decode(reinterpret_cast<std::uint8_t*>(chunk.data()), chunk.size())) > 0;)
        got.append(chunk, 0, n);
    return got;
}

struct StreamCase {
    const char* name;
    std::string original;
    std::string compressed;
    std::size_t points;   // at least this many kept at the spacing below
    bool pointAtEnd = false;
};

constexpr std::int64_t kSpacing = 128 * 1024;

std::vector<StreamCase> streamCases() {
    const std::string mixed = mixedBytes(3000000, 5);
    const std::string zeros(10000000, '\0');
    const std::string stored = mixedBytes(900000, 7);
    return {
        {"compressed blocks", mixed, deflated(mixed), 3},
        {"stored blocks", stored, deflatedInPieces({stored}, 0, Z_NO_FLUSH), 3},
        {"a run of zeros", zeros, deflated(zeros), 1},
        // Flushed: an empty stored block after the data, and an empty last block, so that the
        // last point (at the spacing below) stands at the end and the last segment is empty.
        {"empty blocks at the end", mixed.substr(0, 600000), deflatedInPieces({mixed.substr(0, 600000), ""}, 6, Z_SYNC_FLUSH),
         4, true},
        {"a tiny stream", "tiny", deflated("tiny"), 0},
        {"an empty stream", "", deflated(""), 0},
    };
}

// Every point kept while a stream is decoded starts a decoding that gives the rest of the
// stream exactly as the whole decoding gives it, whatever the kind of blocks.
TEST(RestartPoints, DecodingFromEachPointGivesTheRestOfTheStream) {
    for (const auto& c : streamCases()) {
        SCOPED_TRACE(c.name);
        const std::string head = "HEAD";   // the stream does not start at the source's start
        MemoryStream source(head + c.compressed + "TRAILING");
        source.seek(4);
        RestartPoints points(kSpacing, 1000);
        InflateStream whole(source, &points);
        whole.finish();
        EXPECT_EQ(whole.size(), static_cast<std::int64_t>(c.original.size()));
        EXPECT_EQ(source.position(), static_cast<std::int64_t>(head.size() + c.compressed.size()));
        ASSERT_GE(points.points().size(), c.points);
        if (c.pointAtEnd) {
            EXPECT_EQ(points.points().back().output, static_cast<std::int64_t>(c.original.size()));
        }
        std::int64_t before = 0;
        for (const RestartPoint& point : points.points()) {
            SCOPED_TRACE(point.output);
            EXPECT_GE(point.output - before, kSpacing);
            EXPECT_EQ(point.window.size(), 32768u);
            EXPECT_TRUE(std::string(point.window.begin(), point.window.end()) ==
                        c.original.substr(static_cast<std::size_t>(point.output) - 32768, 32768));
            before = point.output;
            Inflater in(source, 4, point);
            EXPECT_TRUE(decodedFrom(in) == c.original.substr(static_cast<std::size_t>(point.output)));
            EXPECT_TRUE(in.ended());
        }
    }
}

// Past the limit every second point goes and the spacing doubles: the points stay fewer than
// the limit, each still the spacing from the one before, and still good starts.
TEST(RestartPoints, ThinOutAtTheLimit) {
    const std::string original = mixedBytes(4000000, 13);
    MemoryStream source(deflated(original));
    RestartPoints points(64 * 1024, 6);
    InflateStream whole(source, &points);
    whole.finish();
    EXPECT_LT(points.points().size(), 6u);
    EXPECT_GE(points.points().size(), 2u);
    EXPECT_GE(points.spacing(), 512 * 1024);
    std::int64_t before = 0;
    for (const RestartPoint& point : points.points()) {
        EXPECT_GE(point.output - before, points.spacing());
        before = point.output;
    }
    const RestartPoint& last = points.points().back();
    Inflater in(source, 0, last);
    EXPECT_TRUE(decodedFrom(in) == original.substr(static_cast<std::size_t>(last.output)));
}

// Decoded ahead between the points on two threads, the stream reads as the inflate stream,
// in pieces of any size and moving forward past bytes; with no point, as one segment.
TEST(RestartPoints, DecodeAheadBetweenThemReadsAsTheInflateStream) {
    for (const auto& c : streamCases()) {
        SCOPED_TRACE(c.name);
        const std::string package = "HEAD" + c.compressed;
        RestartPoints points(kSpacing, 1000);
        {
            MemoryStream source(package);
            source.seek(4);
            InflateStream(source, &points).finish();
        }
        const auto open = [&] {
            auto source = std::make_unique<MemoryStream>(package);
            source->seek(4);
            return source;
        };
        for (const std::size_t piece : {std::size_t{1000}, std::size_t{700000}}) {
            SCOPED_TRACE(piece);
            DecodeAheadStream in(open, points);
            std::string got, chunk(piece, '\0');
            for (std::size_t n; (n = in.read(chunk.data(), piece)) > 0;) got.append(chunk, 0, n);
            EXPECT_TRUE(got == c.original);
            EXPECT_EQ(in.size(), static_cast<std::int64_t>(c.original.size()));
        }
        DecodeAheadStream in(open, points, 3);
        const std::int64_t at = static_cast<std::int64_t>(c.original.size() / 2);
        in.seek(at);
        std::string rest(c.original.size() - static_cast<std::size_t>(at), '\0');
        in.readExact(rest.data(), rest.size());
        EXPECT_TRUE(rest == c.original.substr(static_cast<std::size_t>(at)));
        EXPECT_EQ(in.size(), static_cast<std::int64_t>(c.original.size()));
    }
}

// A stream that is not the one the points were taken from fails with the decoder's error,
// after the bytes decoded before it; one left early stops its threads at once.
TEST(RestartPoints, DecodeAheadFailsOnAnotherStreamAndStopsWhenLeftEarly) {
    const std::string original = mixedBytes(3000000, 5);
    const std::string compressed = deflated(original);
    RestartPoints points(256 * 1024, 1000);
    {
        MemoryStream source(compressed);
        InflateStream(source, &points).finish();
    }
    ASSERT_GE(points.points().size(), 4u);
    const std::string cut = compressed.substr(0, static_cast<std::size_t>(points.points()[2].input));
    DecodeAheadStream in([&] { return std::make_unique<MemoryStream>(cut); }, points);
    std::string got(static_cast<std::size_t>(points.points()[1].output), '\0');
    in.readExact(got.data(), got.size());
    EXPECT_TRUE(got == original.substr(0, got.size()));
    EXPECT_EQ(errorOf([&] { in.seek(static_cast<std::int64_t>(original.size())); }),
              "Compressed stream is possibly corrupted (unexpected end of compressed data)");
    {
        DecodeAheadStream early([&] { return std::make_unique<MemoryStream>(compressed); }, points);
        char c;
        EXPECT_EQ(early.read(&c, 1), 1u);
    }
}

} // namespace
} // namespace vantrim
