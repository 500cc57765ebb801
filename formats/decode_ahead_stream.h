#pragma once
// A compressed stream decoded ahead of its reader: an inflate stream runs on a thread of its
// own and fills a few buffers while the reader takes the bytes of those already filled, so that
// the decoding and what the reader does with the bytes (writing them to files) overlap. The
// reader sees the bytes, positions and size of the inflate stream itself, and its errors once
// it has taken the buffers filled before them. The source belongs to the decoding thread
// until this stream is gone. Forward only, as the inflate stream.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "formats/stream.h"

namespace vantrim {

class DecodeAheadStream final : public Stream {
public:
    explicit DecodeAheadStream(Stream& source);
    ~DecodeAheadStream() override;

    std::size_t read(void* buffer, std::size_t n) override;
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::int64_t position() const override { return position_; }
    void seek(std::int64_t position) override;
    std::int64_t size() const override;
    std::span<const std::uint8_t> readable() override;

private:
    struct Buffer {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t size = 0;
    };

    void decode(Stream& source);
    // Hands the buffer taken back and waits for the next filled one; false at the end.
    bool next() const;
    std::size_t left() const { return current_ < 0 ? 0 : buffers_[current_].size - offset_; }

    mutable std::vector<Buffer> buffers_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable std::deque<int> filled_, free_;
    mutable bool ended_ = false;        // the decoding thread has filled its last buffer
    bool stopping_ = false;
    mutable std::exception_ptr failure_;
    mutable int current_ = -1;          // the buffer being read
    mutable std::size_t offset_ = 0;
    mutable bool atEnd_ = false;        // the reader has taken every byte
    std::int64_t position_ = 0;
    mutable std::int64_t taken_ = 0;    // bytes of the buffers handed to the reader
    std::thread thread_;
};

} // namespace vantrim
