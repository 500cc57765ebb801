#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <optional>

#include "formats/decode_ahead_stream.h"
#include "formats/deflate.h"
#include "formats/inflater.h"
#include "formats/memory_stream.h"
#include "formats/restart_points.h"
#include "formats/sync_marker.h"
#include "formats/tests/error_of.h"
#include "formats/tests/test_streams.h"

namespace vantrim {
namespace {

using testing::errorOf;
using testing::deflatedInPieces;
using testing::mixedBytes;

const std::string kMarker("\x00\x00\xFF\xFF", 4);

TEST(SyncMarker, FoundWhereItStartsInsideTheRange) {
    // Markers at 10, at 1001 (after a third zero), across the scanner's 64 KiB reads, and near
    // the end; at 500 a near miss, and zeros here and there.
    std::string bytes(200000, 'x');
    for (std::size_t at : {10u, 65534u, 199996u}) bytes.replace(at, 4, kMarker);
    bytes.replace(500, 4, std::string("\x00\x00\xFF\xFE", 4));
    bytes.replace(1000, 5, std::string("\x00\x00\x00\xFF\xFF", 5));
    for (std::size_t at : {3u, 600u, 601u, 65530u}) bytes[at] = '\0';
    const std::string source = "HEAD" + bytes;
    struct Case {
        std::int64_t from, before;
        std::optional<std::int64_t> found;
    } cases[] = {
        {0, 200000, 10},       {10, 11, 10},          {11, 200000, 1001},      {0, 10, std::nullopt},
        {400, 1001, std::nullopt}, {1000, 1002, 1001}, {1002, 200000, 65534},
        {65534, 65535, 65534}, {65535, 200000, 199996}, {199997, 300000, std::nullopt},
    };
    MemoryStream in(source);
    in.seek(7);
    SyncMarkerFinder markers(in, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(markers.find(c.from, c.before), c.found);
        EXPECT_EQ(in.position(), 7);
    }
}

std::string deflatedWithSyncPoints(const std::string& bytes, std::int64_t spacing) {
    MemoryStream raw(bytes), out;
    deflateWholeStream(raw, out, spacing);
    return out.text();
}

std::size_t markersIn(const std::string& compressed) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = compressed.find(kMarker, at)) != std::string::npos; ++at) ++count;
    return count;
}

// Incompressible bytes (stored as they are) with markers among them that are no sync points.
std::string noiseWithFalseMarkers(std::size_t n) {
    std::string noise;
    unsigned x = 99;
    while (noise.size() < n) {
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>(x >> 24);
        if (noise.size() % 50000 == 0) noise += kMarker;
    }
    noise.resize(n);
    return noise;
}

struct SyncCase {
    const char* name;
    std::string original;
    std::string compressed;
    std::size_t points = 0;   // restart points kept at least, at the spacing of the test below
    // What the points keep of the bytes before them: nothing where the encoder forgot its history
    // at each marker (but in the stream's first segment, decoded from its start, which keeps the
    // window at its block boundaries), the window where no segment could start without it.
    enum class Windows { Any, None, All } windows = Windows::Any;
};

// Segments start after every 64 KiB of compressed bytes here, so that streams of a few MB hold
// many of them.
constexpr std::int64_t kSpan = 64 * 1024;

std::vector<SyncCase> syncCases() {
    const std::string mixed = mixedBytes(2000000, 3);
    const std::string noise = noiseWithFalseMarkers(1000000);
    const std::string zeros(8000000, '\0');
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < mixed.size(); at += 100000) pieces.push_back(mixed.substr(at, 100000));
    return {
        {"text and noise, a sync point every 64 KiB", mixed, deflatedWithSyncPoints(mixed, 64 * 1024), 8,
         SyncCase::Windows::None},
        {"stored noise with false markers", noise, deflatedWithSyncPoints(noise, 256 * 1024)},
        // A sync flush keeps the history: later blocks copy from before the marker.
        {"flushes that keep the history", mixed, deflatedInPieces(pieces, 5, Z_SYNC_FLUSH)},
        {"no sync points", mixed, deflatedInPieces({mixed}, 5, Z_NO_FLUSH), 8, SyncCase::Windows::All},
        {"zeros, a sync point every MiB", zeros, deflatedWithSyncPoints(zeros, 1 << 20), 6},
        {"a tiny stream", "tiny", deflatedWithSyncPoints("tiny", 1 << 20)},
        {"an empty stream", "", deflatedWithSyncPoints("", 1 << 20)},
    };
}

DecodeAheadStream::OpenSource opener(const std::string& bytes) {
    return [&bytes] {
        auto source = std::make_unique<MemoryStream>(bytes);
        source->seek(4);
        return source;
    };
}

// The encoder leaves a marker at each spacing, and a stream decoded between its markers on any
// number of threads reads as the stream itself, whatever stands between them: markers that are
// no sync points, history that runs across them, no markers at all. Restart points are kept on
// the way, with sync points or without, and each starts a decoding that gives the rest; at sync
// points they keep no window.
TEST(SyncPoints, DecodingBetweenThemReadsAsTheStream) {
    EXPECT_GE(markersIn(deflatedWithSyncPoints(mixedBytes(2000000, 3), 64 * 1024)), 30u);
    for (const auto& c : syncCases()) {
        SCOPED_TRACE(c.name);
        const std::string package = "HEAD" + c.compressed + "TRAILING";
        for (const int threads : {1, 2, 3}) {
            SCOPED_TRACE(threads);
            RestartPoints points(128 * 1024, 1000);
            {
                DecodeAheadStream in(opener(package), &points, threads, kSpan);
                std::string got(c.original.size(), '\0');
                in.readExact(got.data(), got.size());
                char extra;
                EXPECT_EQ(in.read(&extra, 1), 0u);
                EXPECT_EQ(in.size(), static_cast<std::int64_t>(c.original.size()));
                EXPECT_TRUE(got == c.original);
            }
            if (threads != 2) continue;
            EXPECT_GE(points.points().size(), c.points);
            const auto windowed = std::count_if(points.points().begin(), points.points().end(),
                                                [](const RestartPoint& point) { return !point.window.empty(); });
            if (c.windows == SyncCase::Windows::None) {
                EXPECT_LE(windowed, 1);
            }
            if (c.windows == SyncCase::Windows::All) {
                EXPECT_EQ(windowed, std::ssize(points.points()));
            }
            for (const RestartPoint& point : points.points()) {
                SCOPED_TRACE(point.output);
                MemoryStream source(package);
                Inflater in(source, 4, point);
                std::string rest(c.original.size() - static_cast<std::size_t>(point.output), '\0');
                std::size_t n = 0;
                while (n < rest.size()) {
                    const std::size_t got = in.decode(reinterpret_cast<std::uint8_t*>(rest.data()) + n, rest.size() - n);
                    ASSERT_GT(got, 0u);
                    n += got;
                }
                EXPECT_TRUE(rest == c.original.substr(static_cast<std::size_t>(point.output)));
            }
        }
    }
}

// A stream that breaks inside a later segment fails with the decoder's error once the bytes
// before the break are read, as a decoding from the start does: a sync point whose length
// bytes are spoilt, and a stream cut short.
TEST(SyncPoints, ABrokenStreamFailsAfterTheBytesBeforeTheBreak) {
    const std::string original = mixedBytes(2000000, 3);
    const std::string compressed = deflatedWithSyncPoints(original, 64 * 1024);
    std::string spoilt = compressed;
    const std::size_t marker = spoilt.find(kMarker, compressed.size() / 2);
    ASSERT_NE(marker, std::string::npos);
    spoilt[marker + 3] = '\xFE';
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"spoilt", "HEAD" + spoilt, "Compressed stream is possibly corrupted (invalid stored block lengths)"},
        {"cut", "HEAD" + compressed.substr(0, compressed.size() * 3 / 4),
         "Compressed stream is possibly corrupted (unexpected end of compressed data)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeAheadStream in(opener(c.bytes), nullptr, 2, kSpan);
        std::string got;
        const std::string error = errorOf([&] {
            char chunk[70000];
            for (std::size_t n; (n = in.read(chunk, sizeof chunk)) > 0;) got.append(chunk, n);
        });
        EXPECT_EQ(error, c.error);
        EXPECT_GT(got.size(), original.size() / 3);
        EXPECT_TRUE(got == original.substr(0, got.size()));
    }
    // Left early, it stops its threads at once.
    const std::string whole = "HEAD" + compressed;
    DecodeAheadStream early(opener(whole), nullptr, 2);
    char c;
    EXPECT_EQ(early.read(&c, 1), 1u);
}

} // namespace
} // namespace vantrim
