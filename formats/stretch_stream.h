#pragma once
// A stretch of another stream: the `length` bytes from its position at the start, read through
// it as a stream of their own (positions from 0), so that a decoder reading a record's or an
// entry's bytes from a file or a cabinet stops at the stretch's end and nothing is copied into
// memory first. Reading it moves the other stream's position; read-only.
#include <algorithm>

#include "formats/stream.h"

namespace vantrim {

class StretchStream final : public Stream {
public:
    StretchStream(Stream& inner, std::int64_t length) : inner_(inner), start_(inner.position()), length_(length) {}

    std::size_t read(void* buffer, std::size_t n) override {
        const std::int64_t left = length_ - position();
        if (left <= 0) return 0;
        return inner_.read(buffer, static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(n))));
    }
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::int64_t position() const override { return inner_.position() - start_; }
    void seek(std::int64_t position) override { inner_.seek(start_ + std::clamp<std::int64_t>(position, 0, length_)); }
    std::int64_t size() const override { return length_; }
    std::span<const std::uint8_t> readable() override {
        const std::int64_t left = length_ - position();
        if (left <= 0) return {};
        const std::span<const std::uint8_t> bytes = inner_.readable();
        return bytes.first(static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(bytes.size()))));
    }

private:
    Stream& inner_;
    std::int64_t start_, length_;
};

} // namespace vantrim
