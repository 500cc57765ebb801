#include "formats/inflate_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "formats/error.h"

namespace vantrim {
namespace {

constexpr int kRawDeflate = -15;   // negative window bits: no zlib header or trailer
constexpr std::size_t kInputChunk = 256 * 1024;
constexpr std::size_t kOutputChunk = 256 * 1024;

} // namespace

struct InflateStream::Decoder {
    explicit Decoder(Stream& s) : source(s) {
        if (inflateInit2(&z, kRawDeflate) != Z_OK) throw Error("Out of memory");
    }
    ~Decoder() { inflateEnd(&z); }

    Stream& source;
    z_stream z{};
    std::unique_ptr<std::uint8_t[]> in{new std::uint8_t[kInputChunk]};
    std::unique_ptr<std::uint8_t[]> out{new std::uint8_t[kOutputChunk]};
    bool outputFull = false;   // zlib may hold decoded bytes back while its output is full
};

InflateStream::InflateStream(Stream& source) : decoder_(std::make_unique<Decoder>(source)) {}

InflateStream::~InflateStream() = default;

bool InflateStream::fill() const {
    Decoder& d = *decoder_;
    z_stream& z = d.z;
    begin_ = end_ = 0;
    while (!ended_) {
        if (z.avail_in == 0 && !d.outputFull) {
            const std::size_t got = d.source.read(d.in.get(), kInputChunk);
            if (got == 0) throw Error("Compressed stream is possibly corrupted (unexpected end of compressed data)");
            z.next_in = d.in.get();
            z.avail_in = static_cast<uInt>(got);
        }
        z.next_out = d.out.get();
        z.avail_out = static_cast<uInt>(kOutputChunk);
        const int result = inflate(&z, Z_NO_FLUSH);
        d.outputFull = z.avail_out == 0;
        end_ = kOutputChunk - z.avail_out;
        decoded_ += static_cast<std::int64_t>(end_);
        if (result == Z_STREAM_END) {
            ended_ = true;
            d.source.seek(d.source.position() - z.avail_in);   // the bytes after the stream stay unread
        } else if (result == Z_MEM_ERROR) {
            throw Error("Out of memory");
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            throw Error(std::string("Compressed stream is possibly corrupted (") + (z.msg ? z.msg : "invalid data") + ")");
        }
        if (end_ > 0) return true;
    }
    return false;
}

std::size_t InflateStream::read(void* buffer, std::size_t n) { return readThroughReadable(buffer, n); }

void InflateStream::seek(std::int64_t position) {
    if (position < position_) throw Error("A decoded stream cannot move back");
    while (position_ < position) {
        if (buffered() == 0 && (position_ > decoded_ || !fill())) {
            position_ = position;   // past the end
            return;
        }
        const std::size_t k = static_cast<std::size_t>(std::min<std::int64_t>(buffered(), position - position_));
        begin_ += k;
        position_ += static_cast<std::int64_t>(k);
    }
}

std::int64_t InflateStream::size() const {
    if (!ended_ && buffered() == 0) fill();
    return ended_ ? decoded_ : kUnknownSize;
}

std::span<const std::uint8_t> InflateStream::readable() {
    if (position_ > decoded_ || (buffered() == 0 && !fill())) return {};
    return {decoder_->out.get() + begin_, buffered()};
}

void InflateStream::finish() {
    while (!ended_) {
        if (buffered() == 0) fill();
        position_ += static_cast<std::int64_t>(buffered());
        begin_ = end_;
    }
}

} // namespace vantrim
