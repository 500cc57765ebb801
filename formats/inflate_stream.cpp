/*
 * Decodes a raw Deflate stream on demand into one 256 KiB output buffer, which fill() refills from
 * the Inflater and which readable, seek, size and finish drain from the front. begin_ and end_
 * bound the unread part of the buffer, decoded_ counts every byte produced and position_ every
 * byte consumed, so position_ exceeds decoded_ only after a seek past the end.
 */
#include "formats/inflate_stream.h"

#include <algorithm>
#include <cstring>

#include "formats/error.h"
#include "formats/inflater.h"

namespace vantrim {
namespace {

constexpr std::size_t kOutputChunk = 256 * 1024;

} // namespace

struct InflateStream::Decoder {
    Decoder(Stream& source, RestartPoints* keep) : inflater(source, keep) {}

    Inflater inflater;
    std::unique_ptr<std::uint8_t[]> out{new std::uint8_t[kOutputChunk]};
};

InflateStream::InflateStream(Stream& source, RestartPoints* keep) : decoder_(std::make_unique<Decoder>(source, keep)) {}

InflateStream::~InflateStream() = default;

bool InflateStream::fill() const {
    // A decoder that failed fails again, with the same error, however it is asked.
    if (failure_) std::rethrow_exception(failure_);
    // Refilling starts the buffer over, so it is only called once the buffer is empty; unread
    // bytes would otherwise be lost.
    begin_ = 0;
    try {
        end_ = ended_ ? 0 : decoder_->inflater.decode(decoder_->out.get(), kOutputChunk);
    } catch (...) {
        end_ = 0;
        failure_ = std::current_exception();
        throw;
    }
    decoded_ += static_cast<std::int64_t>(end_);
    if (decoder_->inflater.ended()) ended_ = true;
    return end_ > 0;
}

std::size_t InflateStream::read(void* buffer, std::size_t n) { return readThroughReadable(buffer, n); }

void InflateStream::seek(std::int64_t position) {
    if (position < position_) throw Error("A decoded stream cannot move back");
    while (position_ < position) {
        // Past the end nothing more is decoded; the position still moves, as in any stream.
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
    // A reader at the end holds an empty buffer, so this fill reaches the end and the size becomes
    // exact.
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
