#pragma once
// The decoder under the decoded streams: one raw Deflate stream (as inflate whole stream
// decodes it) decoded from its source through an input buffer of its own, either from the
// stream's start or from one of its restart points. Positions and sizes are 64-bit. Malformed
// data raises the decoder's error, "Compressed stream is possibly corrupted (<reason>)".
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/restart_points.h"
#include "formats/stream.h"

namespace vantrim {

class Inflater {
public:
    static constexpr std::size_t kInputChunk = 256 * 1024;

    // From the stream's start, at the source's position. When `keep` is given, the decoder
    // keeps restart points in it as it goes.
    explicit Inflater(Stream& source, RestartPoints* keep = nullptr, std::size_t inputChunk = kInputChunk);
    // From a restart point of the stream that starts at `streamStart` in the source.
    Inflater(Stream& source, std::int64_t streamStart, const RestartPoint& point, std::size_t inputChunk = kInputChunk);
    ~Inflater();
    // Starts again from another restart point, with the memory the decoder already has.
    void restartAt(std::int64_t streamStart, const RestartPoint& point);
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Decodes up to n bytes into out, at least one unless the stream has ended; at its end
    // the source stands just after the stream's last byte.
    // Returns 0 without the stream's end only while the input is limited (see limitInput) and
    // the decoder has taken all of it.
    std::size_t decode(std::uint8_t* out, std::size_t n);
    bool ended() const { return ended_; }
    // The compressed bytes that the decoder has used, from the stream's start: once it has
    // ended, where the stream ends.
    std::int64_t inputUsed() const;

    // Keeps restart points in `keep` from here on, as the first constructor does.
    void keepPoints(RestartPoints* keep) { keep_ = keep; }
    // Gives the decoder no compressed byte at or after `end` (an offset from the stream's start)
    // until the limit is moved on; INT64_MAX lifts it.
    void limitInput(std::int64_t end) { limit_ = end; }
    // The decoder has taken every byte before the limit, has given out every byte decoded, and
    // stands there at a block boundary on a byte boundary, with the stream going on: decoding
    // from there on needs nothing of the state before but the window.
    bool atBoundaryAtLimit() const;
    // The last decoded bytes, up to 32 KiB: what the blocks after this place may copy from.
    std::vector<std::uint8_t> window() const;

private:
    struct State;
    void keepPoint();

    Stream& source_;
    std::unique_ptr<State> state_;
    RestartPoints* keep_ = nullptr;
    std::size_t inputChunk_;
    std::int64_t input_ = 0;    // compressed bytes read from the source, from the stream's start
    std::int64_t limit_ = INT64_MAX;
    std::size_t held_ = 0;      // bytes read but held back from the decoder by the limit
    std::int64_t output_ = 0;   // bytes decoded, from the stream's start
    bool outputFull_ = false;   // zlib may hold decoded bytes back while its output is full
    int dataType_ = 0;          // zlib's state after the last call that moved anything
    bool ended_ = false;
};

} // namespace vantrim
