#pragma once
// A walk over a stream that other threads read at offsets meanwhile: it reads at a position of
// its own through readAt, which their reads cannot move. Small reads (the fields of a record)
// come from a few kilobytes read at once, so that a walk over the records' fields, skipping
// their data, makes about one read of the source for each record.
#include <algorithm>
#include <array>
#include <cstring>

#include "formats/stream.h"

namespace vantrim {

class OffsetReader final : public Stream {
public:
    // The source must read at offsets (Stream::readsAt). The walk ends at the size the source
    // had when it began.
    OffsetReader(const Stream& source, std::int64_t position)
        : source_(source), position_(position), size_(source.size()) {}

    std::size_t read(void* buffer, std::size_t n) override {
        if (position_ >= size_) return 0;
        n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), size_ - position_));
        if (!inBuffer() && n < kBuffer) {
            bufferStart_ = position_;
            bufferSize_ = source_.readAt(position_, buffer_.data(), kBuffer);
        }
        std::size_t got;
        if (inBuffer()) {
            const auto at = static_cast<std::size_t>(position_ - bufferStart_);
            got = std::min(n, bufferSize_ - at);
            std::memcpy(buffer, buffer_.data() + at, got);
        } else {
            got = source_.readAt(position_, buffer, n);
        }
        position_ += static_cast<std::int64_t>(got);
        return got;
    }
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::int64_t position() const override { return position_; }
    void seek(std::int64_t position) override { position_ = position < 0 ? 0 : position; }
    std::int64_t size() const override { return size_; }
    bool readsAt() const override { return true; }
    std::size_t readAt(std::int64_t offset, void* buffer, std::size_t n) const override {
        return source_.readAt(offset, buffer, n);
    }

private:
    static constexpr std::size_t kBuffer = 4096;

    bool inBuffer() const {
        return position_ >= bufferStart_ && position_ < bufferStart_ + static_cast<std::int64_t>(bufferSize_);
    }

    const Stream& source_;
    std::int64_t position_;
    std::int64_t size_;
    std::array<std::uint8_t, kBuffer> buffer_{};
    std::int64_t bufferStart_ = 0;
    std::size_t bufferSize_ = 0;
};

} // namespace vantrim
