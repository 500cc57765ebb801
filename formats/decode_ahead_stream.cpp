#include "formats/decode_ahead_stream.h"

#include <algorithm>
#include <cstring>

#include "formats/error.h"
#include "formats/inflate_stream.h"

namespace vantrim {
namespace {

constexpr int kBuffers = 4;
constexpr std::size_t kBufferSize = 256 * 1024;

} // namespace

DecodeAheadStream::DecodeAheadStream(Stream& source) : buffers_(kBuffers) {
    for (int i = 0; i < kBuffers; ++i) {
        buffers_[i].data.reset(new std::uint8_t[kBufferSize]);
        free_.push_back(i);
    }
    thread_ = std::thread([this, &source] { decode(source); });
}

DecodeAheadStream::~DecodeAheadStream() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void DecodeAheadStream::decode(Stream& source) {
    try {
        InflateStream in(source);
        for (;;) {
            int index = -1;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || !free_.empty(); });
                if (stopping_) return;
                index = free_.front();
                free_.pop_front();
            }
            Buffer& buffer = buffers_[index];
            buffer.size = in.read(buffer.data.get(), kBufferSize);
            const std::lock_guard lock(mutex_);
            if (buffer.size == 0) {
                ended_ = true;
            } else {
                filled_.push_back(index);
            }
            changed_.notify_all();
            if (ended_) return;
        }
    } catch (...) {
        const std::lock_guard lock(mutex_);
        failure_ = std::current_exception();
        ended_ = true;
        changed_.notify_all();
    }
}

bool DecodeAheadStream::next() const {
    if (atEnd_) return false;
    std::unique_lock lock(mutex_);
    if (current_ >= 0) free_.push_back(current_);
    current_ = -1;
    offset_ = 0;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !filled_.empty() || ended_; });
    if (filled_.empty()) {
        if (failure_) std::rethrow_exception(failure_);
        atEnd_ = true;
        return false;
    }
    current_ = filled_.front();
    filled_.pop_front();
    taken_ += static_cast<std::int64_t>(buffers_[current_].size);
    return true;
}

std::size_t DecodeAheadStream::read(void* buffer, std::size_t n) { return readThroughReadable(buffer, n); }

void DecodeAheadStream::seek(std::int64_t position) {
    if (position < position_) throw Error("A decoded stream cannot move back");
    while (position_ < position) {
        if (position_ > taken_ || (left() == 0 && !next())) {
            position_ = position;   // past the end
            return;
        }
        const std::size_t k = static_cast<std::size_t>(std::min<std::int64_t>(left(), position - position_));
        offset_ += k;
        position_ += static_cast<std::int64_t>(k);
    }
}

std::int64_t DecodeAheadStream::size() const {
    if (left() == 0 && position_ <= taken_) next();
    return atEnd_ ? taken_ : InflateStream::kUnknownSize;
}

std::span<const std::uint8_t> DecodeAheadStream::readable() {
    if (position_ > taken_ || (left() == 0 && !next())) return {};
    return {buffers_[current_].data.get() + offset_, left()};
}

} // namespace vantrim
