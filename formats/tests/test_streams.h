#pragma once
// Streams for tests: one that hands out its bytes a few at a time and offers no direct
// memory access, so that code meant for any stream is driven through its slow path.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "formats/memory_stream.h"

namespace vantrim::testing {

class TrickleStream final : public Stream {
public:
    explicit TrickleStream(std::string bytes = {}, std::size_t step = 37) : bytes_(std::move(bytes)), step_(step) {}

    std::size_t read(void* buffer, std::size_t n) override {
        if (position_ >= static_cast<std::int64_t>(bytes_.size())) return 0;
        const std::size_t k = std::min({n, step_, bytes_.size() - static_cast<std::size_t>(position_)});
        std::memcpy(buffer, bytes_.data() + position_, k);
        position_ += static_cast<std::int64_t>(k);
        reads.push_back(k);
        return k;
    }
    std::size_t write(const void* buffer, std::size_t n) override {
        const std::size_t k = std::min(n, step_);
        if (bytes_.size() < static_cast<std::size_t>(position_) + k) bytes_.resize(static_cast<std::size_t>(position_) + k);
        std::memcpy(bytes_.data() + position_, buffer, k);
        position_ += static_cast<std::int64_t>(k);
        return k;
    }
    std::int64_t position() const override { return position_; }
    void seek(std::int64_t position) override { position_ = position; }
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }

    const std::string& bytes() const { return bytes_; }
    std::vector<std::size_t> reads;

private:
    std::string bytes_;
    std::size_t step_;
    std::int64_t position_ = 0;
};

// Bytes that compress somewhat: runs of text mixed with noise.
inline std::string mixedBytes(std::size_t n, unsigned seed = 1) {
    std::string out;
    out.reserve(n);
    unsigned x = seed;
    while (out.size() < n) {
        x = x * 1103515245u + 12345u;
        if ((x >> 16) % 3 == 0) out += "the quick brown fox jumps over the lazy dog ";
        else for (int i = 0; i < 16; ++i) { x = x * 1103515245u + 12345u; out += static_cast<char>(x >> 24); }
    }
    out.resize(n);
    return out;
}

// Raw Deflate of the pieces at the level, each piece flushed as the flush says (Z_SYNC_FLUSH,
// Z_FULL_FLUSH, ...), the last one finishing the stream.
inline std::string deflatedInPieces(const std::vector<std::string>& pieces, int level, int flush) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pieces[i].data()));
        z.avail_in = static_cast<uInt>(pieces[i].size());
        const int mode = i + 1 == pieces.size() ? Z_FINISH : flush;
        int result;
        do {
            char chunk[65536];
            z.next_out = reinterpret_cast<Bytef*>(chunk);
            z.avail_out = sizeof chunk;
            result = deflate(&z, mode);
            out.append(chunk, sizeof chunk - z.avail_out);
        } while (z.avail_out == 0 || (mode == Z_FINISH && result != Z_STREAM_END));
    }
    deflateEnd(&z);
    return out;
}

} // namespace vantrim::testing
