#pragma once
// A file read through another stream that tells after each read how far the reading got, for
// the progress of a listing or an extraction that reads the whole package first.
#include <functional>

#include "formats/stream.h"

namespace vantrim::vtzpack {

class CountingStream final : public Stream {
public:
    using Told = std::function<void(std::int64_t position, std::int64_t size)>;
    CountingStream(Stream& inner, Told told) : inner_(inner), told_(std::move(told)), size_(inner.size()) {}

    std::size_t read(void* buffer, std::size_t n) override {
        const std::size_t got = inner_.read(buffer, n);
        if (told_) told_(inner_.position(), size_);
        return got;
    }
    std::size_t write(const void* buffer, std::size_t n) override { return inner_.write(buffer, n); }
    std::int64_t position() const override { return inner_.position(); }
    void seek(std::int64_t position) override { inner_.seek(position); }
    std::int64_t size() const override { return size_; }

private:
    Stream& inner_;
    Told told_;
    std::int64_t size_;
};

} // namespace vantrim::vtzpack
