#pragma once
// The decoder under the decoded streams: one raw Deflate stream (as inflate whole stream
// decodes it) decoded from its source through an input buffer of its own, either from the
// stream's start or from one of its restart points. Positions and sizes are 64-bit. Malformed
// data raises the decoder's error, "Compressed stream is possibly corrupted (<reason>)".
#include <cstddef>
#include <cstdint>
#include <memory>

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
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Decodes up to n bytes into out, at least one unless the stream has ended; at its end
    // the source stands just after the stream's last byte.
    std::size_t decode(std::uint8_t* out, std::size_t n);
    bool ended() const { return ended_; }

private:
    struct State;
    void keepPoint();

    Stream& source_;
    std::unique_ptr<State> state_;
    RestartPoints* keep_ = nullptr;
    std::size_t inputChunk_;
    std::int64_t input_ = 0;    // compressed bytes read from the source, from the stream's start
    std::int64_t output_ = 0;   // bytes decoded, from the stream's start
    bool outputFull_ = false;   // zlib may hold decoded bytes back while its output is full
    bool ended_ = false;
};

} // namespace vantrim
