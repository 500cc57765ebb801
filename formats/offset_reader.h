#pragma once
// A walk over a stream that other threads read at offsets meanwhile: it reads at a position of
// its own through readAt, which their reads cannot move.
#include "formats/stream.h"

namespace vantrim {

class OffsetReader final : public Stream {
public:
    // The source must read at offsets (Stream::readsAt).
    OffsetReader(const Stream& source, std::int64_t position) : source_(source), position_(position) {}

    std::size_t read(void* buffer, std::size_t n) override {
        const std::size_t got = source_.readAt(position_, buffer, n);
        position_ += static_cast<std::int64_t>(got);
        return got;
    }
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::int64_t position() const override { return position_; }
    void seek(std::int64_t position) override { position_ = position < 0 ? 0 : position; }
    std::int64_t size() const override { return source_.size(); }
    bool readsAt() const override { return true; }
    std::size_t readAt(std::int64_t offset, void* buffer, std::size_t n) const override {
        return source_.readAt(offset, buffer, n);
    }

private:
    const Stream& source_;
    std::int64_t position_;
};

} // namespace vantrim
