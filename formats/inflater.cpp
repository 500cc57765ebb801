#include "formats/inflater.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "formats/error.h"

namespace vantrim {
namespace {

constexpr int kRawDeflate = -15;   // negative window bits: no zlib header or trailer
constexpr uInt kWindow = 32 * 1024;
constexpr const char* kUnexpectedEnd = "Compressed stream is possibly corrupted (unexpected end of compressed data)";

} // namespace

struct Inflater::State {
    State(std::size_t inputChunk) : in(new std::uint8_t[inputChunk]) {
        if (inflateInit2(&z, kRawDeflate) != Z_OK) throw Error("Out of memory");
    }
    ~State() { inflateEnd(&z); }

    z_stream z{};
    std::unique_ptr<std::uint8_t[]> in;
};

Inflater::Inflater(Stream& source, RestartPoints* keep, std::size_t inputChunk)
    : source_(source), state_(std::make_unique<State>(inputChunk)), keep_(keep), inputChunk_(inputChunk) {}

Inflater::Inflater(Stream& source, std::int64_t streamStart, const RestartPoint& point, std::size_t inputChunk)
    : source_(source), state_(std::make_unique<State>(inputChunk)), inputChunk_(inputChunk), input_(point.input),
      output_(point.output) {
    z_stream& z = state_->z;
    // The point's first bits are the last of the byte before it.
    source_.seek(streamStart + point.input - (point.bits > 0 ? 1 : 0));
    if (point.bits > 0) {
        std::uint8_t byte = 0;
        if (source_.read(&byte, 1) != 1) throw Error(kUnexpectedEnd);
        inflatePrime(&z, point.bits, byte >> (8 - point.bits));
    }
    if (!point.window.empty())
        inflateSetDictionary(&z, point.window.data(), static_cast<uInt>(point.window.size()));
}

Inflater::~Inflater() = default;

std::size_t Inflater::decode(std::uint8_t* out, std::size_t n) {
    z_stream& z = state_->z;
    std::size_t done = 0;
    while (done == 0 && !ended_) {
        // The source's end is the stream's only when nothing more comes out: the decoder may
        // hold the last bits of the stream when it stops at a block's end.
        bool sourceEnded = false;
        if (z.avail_in == 0 && !outputFull_) {
            const std::size_t got = source_.read(state_->in.get(), inputChunk_);
            sourceEnded = got == 0;
            z.next_in = state_->in.get();
            z.avail_in = static_cast<uInt>(got);
            input_ += static_cast<std::int64_t>(got);
        }
        // Until a restart point is due, the decoder runs up to that mark only; then it stops at
        // each block's end until one is kept (stopping there always would cost a return and a
        // window update at every block).
        const bool watching = keep_ && keep_->due(output_);
        std::size_t want = std::min<std::size_t>(n - done, 1u << 30);
        if (keep_ && !watching) want = static_cast<std::size_t>(std::min<std::int64_t>(want, keep_->untilDue(output_)));
        const uInt room = static_cast<uInt>(want);
        z.next_out = out + done;
        z.avail_out = room;
        const int result = inflate(&z, watching ? Z_BLOCK : Z_NO_FLUSH);
        outputFull_ = z.avail_out == 0;
        done += room - z.avail_out;
        output_ += room - z.avail_out;
        if (result == Z_STREAM_END) {
            ended_ = true;
            source_.seek(source_.position() - z.avail_in);   // the bytes after the stream stay unread
        } else if (result == Z_BUF_ERROR && sourceEnded) {
            throw Error(kUnexpectedEnd);
        } else if (result == Z_MEM_ERROR) {
            throw Error("Out of memory");
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            throw Error(std::string("Compressed stream is possibly corrupted (") + (z.msg ? z.msg : "invalid data") + ")");
        }
        // At a block's end (bit 128), not that of the last block (bit 64).
        if (watching && !ended_ && (z.data_type & 128) && !(z.data_type & 64)) keepPoint();
    }
    return done;
}

void Inflater::keepPoint() {
    z_stream& z = state_->z;
    RestartPoint point{.input = input_ - z.avail_in, .bits = z.data_type & 7, .output = output_, .window = {}};
    point.window.resize(kWindow);
    uInt length = kWindow;
    inflateGetDictionary(&z, point.window.data(), &length);
    point.window.resize(length);
    keep_->add(std::move(point));
}

} // namespace vantrim
