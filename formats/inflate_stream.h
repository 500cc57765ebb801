#pragma once
// A compressed stream read while it is decoded: a read-only stream over one raw Deflate
// stream (as inflate whole stream decodes it) that decodes from its source, through two
// fixed buffers (the decoder's input and its output), as its bytes are asked for. Only those buffers are in memory, however long
// the stream is; positions and sizes are 64-bit.
//
// The size is known once the decoding has reached the stream's end. Before that it counts as
// a position far beyond any real one, so that a reader never takes a length for more than
// what remains; asking for it decodes one byte ahead, so that a reader that stands at the
// end always sees the exact size. Moving forward decodes and drops the bytes in between, and
// may move past the end as in any stream; moving back is not possible. Malformed data raises
// the decoder's error, "Compressed stream is possibly corrupted (<reason>)", and again at every
// later read.
#include <cstdint>
#include <exception>
#include <memory>

#include "formats/restart_points.h"
#include "formats/stream.h"

namespace vantrim {

class InflateStream final : public Stream {
public:
    static constexpr std::int64_t kUnknownSize = INT64_MAX / 2;

    // Decodes from the source's position on; at the stream's end the source is left just
    // after its last byte. When `keep` is given, restart points of the stream are kept in it
    // as the decoding goes (see restart_points.h).
    explicit InflateStream(Stream& source, RestartPoints* keep = nullptr);
    ~InflateStream() override;

    std::size_t read(void* buffer, std::size_t n) override;
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::int64_t position() const override { return position_; }
    void seek(std::int64_t position) override;
    std::int64_t size() const override;
    // The decoded bytes at the position that the buffer holds (consume with seek).
    std::span<const std::uint8_t> readable() override;

    // Decodes and drops everything up to the stream's end; size() is exact from then on.
    void finish();

private:
    struct Decoder;
    // Decodes more into the emptied buffer; false at the stream's end.
    bool fill() const;
    std::size_t buffered() const { return end_ - begin_; }

    std::unique_ptr<Decoder> decoder_;
    mutable std::size_t begin_ = 0, end_ = 0;   // the unread bytes of the output buffer
    mutable std::int64_t decoded_ = 0;          // every byte decoded so far
    mutable bool ended_ = false;
    mutable std::exception_ptr failure_;
    std::int64_t position_ = 0;
};

} // namespace vantrim
