#pragma once
// Places in a raw Deflate stream from which it can be decoded without decoding what comes
// before them: block boundaries, each with the compressed byte and bit where the next block
// starts and the last 32 KiB decoded before it (the window that later blocks may copy from), or
// no window at a sync point, after which nothing copies from before it.
// They are kept while the stream is decoded once, from its start, so that it can later be
// decoded again in segments, one from each point to the next, side by side.
//
// A point is kept at the first boundary after at least `spacing` more bytes were decoded. When
// `limit` points are held, every second one is dropped and the spacing doubles, so that the
// points take at most about limit x 32 KiB however long the stream is.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrim {

struct RestartPoint {
    std::int64_t input = 0;    // the compressed bytes before the point's first whole byte
    int bits = 0;              // 0 to 7: the last bits of the byte before `input` that follow the point
    std::int64_t output = 0;   // the decoded bytes before the point
    std::vector<std::uint8_t> window;   // the last decoded bytes before it, up to 32 KiB
};

class RestartPoints {
public:
    static constexpr std::int64_t kDefaultSpacing = 1 << 20;
    static constexpr std::size_t kDefaultLimit = 256;

    explicit RestartPoints(std::int64_t spacing = kDefaultSpacing, std::size_t limit = kDefaultLimit);

    // Whether a boundary at this many decoded bytes is kept.
    bool due(std::int64_t output) const;
    // How many more bytes decode before a point is due at this output position (0: due now).
    std::int64_t untilDue(std::int64_t output) const;
    void add(RestartPoint point);

    // In the stream's order; the stream's start, from which it can always be decoded, is not
    // among them.
    const std::vector<RestartPoint>& points() const { return points_; }
    std::int64_t spacing() const { return spacing_; }

private:
    std::int64_t spacing_;
    std::size_t limit_;
    std::vector<RestartPoint> points_;
};

} // namespace vantrim
