#pragma once
// A sink that counts the bytes written to it and keeps none, for decoding data only to check
// it. It lends the codec one scratch buffer, so nothing is copied.
#include <memory>

#include "formats/stream.h"

namespace vantrim {

class DiscardStream final : public Stream {
public:
    std::size_t read(void*, std::size_t) override { return 0; }
    std::size_t write(const void*, std::size_t n) override {
        size_ += static_cast<std::int64_t>(n);
        return n;
    }
    std::int64_t position() const override { return size_; }
    void seek(std::int64_t) override {}
    std::int64_t size() const override { return size_; }
    std::span<std::uint8_t> writable(std::size_t n) override {
        if (!scratch_) scratch_.reset(new std::uint8_t[kScratch]);
        return {scratch_.get(), n < kScratch ? n : kScratch};
    }
    void committed(std::size_t n) override { size_ += static_cast<std::int64_t>(n); }
    void reset() { size_ = 0; }

private:
    static constexpr std::size_t kScratch = 256 * 1024;
    std::unique_ptr<std::uint8_t[]> scratch_;
    std::int64_t size_ = 0;
};

} // namespace vantrim
