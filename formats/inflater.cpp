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
    : source_(source), state_(std::make_unique<State>(inputChunk)), inputChunk_(inputChunk) {
    restartAt(streamStart, point);
}

void Inflater::restartAt(std::int64_t streamStart, const RestartPoint& point) {
    z_stream& z = state_->z;
    inflateReset(&z);   // keeps the memory it has
    z.avail_in = 0;
    keep_ = nullptr;
    input_ = point.input;
    output_ = point.output;
    limit_ = INT64_MAX;
    held_ = 0;
    outputFull_ = false;
    dataType_ = 0;
    ended_ = false;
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
        std::size_t have = z.avail_in + held_;
        if (have == 0 && !outputFull_ && input_ < limit_) {
            have = source_.read(state_->in.get(), inputChunk_);
            sourceEnded = have == 0;
            z.next_in = state_->in.get();
            input_ += static_cast<std::int64_t>(have);
        }
        // The bytes before the limit go to the decoder, the others wait behind them.
        const std::int64_t next = input_ - static_cast<std::int64_t>(have);
        z.avail_in = static_cast<uInt>(next >= limit_ ? 0 : std::min<std::int64_t>(static_cast<std::int64_t>(have), limit_ - next));
        held_ = have - z.avail_in;
        if (z.avail_in == 0 && !outputFull_ && !sourceEnded) return done;   // all taken up to the limit
        // Until a restart point is due, the decoder runs up to that mark only; then it stops at
        // each block's end until one is kept (stopping there always would cost a return and a
        // window update at every block).
        const bool watching = keep_ && keep_->due(output_);
        std::size_t want = std::min<std::size_t>(n - done, 1u << 30);
        if (keep_ && !watching) want = static_cast<std::size_t>(std::min<std::int64_t>(want, keep_->untilDue(output_)));
        const uInt room = static_cast<uInt>(want);
        z.next_out = out + done;
        z.avail_out = room;
        const uInt inputBefore = z.avail_in;
        const int result = inflate(&z, watching ? Z_BLOCK : Z_NO_FLUSH);
        outputFull_ = z.avail_out == 0;
        // A call that moves nothing leaves the decoder where it was, though zlib then reports a
        // block boundary no more.
        if (z.avail_in != inputBefore || z.avail_out != room) dataType_ = z.data_type;
        done += room - z.avail_out;
        output_ += room - z.avail_out;
        if (result == Z_STREAM_END) {
            ended_ = true;
            // The bytes after the stream stay unread.
            source_.seek(source_.position() - static_cast<std::int64_t>(z.avail_in + held_));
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

std::int64_t Inflater::inputUsed() const {
    return input_ - static_cast<std::int64_t>(state_->z.avail_in + held_);
}

bool Inflater::atBoundaryAtLimit() const {
    const z_stream& z = state_->z;
    const std::int64_t next = input_ - static_cast<std::int64_t>(z.avail_in + held_);
    // Bit 128: the decoder waits for a block's header; bit 64: the last block was decoded;
    // the low bits: the bits of the last byte taken that are still unused.
    return next == limit_ && z.avail_in == 0 && !outputFull_ && !ended_ && (dataType_ & (128 | 64 | 7)) == 128;
}

std::vector<std::uint8_t> Inflater::window() const {
    std::vector<std::uint8_t> window(kWindow);
    uInt length = kWindow;
    inflateGetDictionary(&state_->z, window.data(), &length);
    window.resize(length);
    return window;
}

void Inflater::keepPoint() {
    z_stream& z = state_->z;
    keep_->add({.input = input_ - static_cast<std::int64_t>(z.avail_in + held_),
                .bits = z.data_type & 7,
                .output = output_,
                .window = window()});
}

} // namespace vantrim
