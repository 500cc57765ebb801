#pragma once
// A compressed stream decoded ahead of its reader: the stream is decoded on threads of their
// own into a few buffers each, while the reader takes the bytes of those already filled, so
// that the decoding and what the reader does with the bytes (writing them to files) overlap.
//
// With restart points of the stream (see restart_points.h), it is decoded in segments, from one
// point to the next, each thread taking the segments in turn, so that two threads decode twice
// as fast as one; without them, one thread decodes it from its start. Either way the reader
// sees the bytes, positions and size of the inflate stream itself, in order, and its errors
// once it has taken the bytes decoded before them. Forward only, as the inflate stream.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "formats/restart_points.h"
#include "formats/stream.h"

namespace vantrim {

class DecodeAheadStream final : public Stream {
public:
    // Decodes from the source's position on, on one thread. The source belongs to that thread
    // until this stream is gone.
    explicit DecodeAheadStream(Stream& source);
    // Decodes the stream in segments between the points, on `threads` threads; each thread
    // opens a source of its own that stands at the stream's start. The points must stay as
    // they are until this stream is gone.
    DecodeAheadStream(const std::function<std::unique_ptr<Stream>()>& openSource, const RestartPoints& points,
                      int threads = 2);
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
        bool endsSegment = false;
    };
    // One decoding thread with its buffers: it decodes segment `first`, then every
    // threads-th segment after it.
    struct Worker {
        std::vector<Buffer> buffers;
        std::deque<int> filled, free;
        bool done = false;   // has filled its last buffer, or failed
        std::exception_ptr failure;
        std::thread thread;
    };

    void addWorker(std::size_t buffers);
    void decode(Worker& worker, std::size_t first, Stream& source, std::size_t inputChunk);
    // A free buffer of the worker, or -1 when the stream is going.
    int freeBuffer(Worker& worker);
    // Hands the buffer taken back and waits for the next filled one; false at the end.
    bool next() const;
    std::size_t left() const { return current_ < 0 ? 0 : reading().buffers[current_].size - offset_; }
    Worker& reading() const { return *workers_[segment_ % workers_.size()]; }

    const std::vector<RestartPoint>* points_ = nullptr;
    std::size_t segments_ = 1;
    std::vector<std::unique_ptr<Stream>> sources_;   // the sources opened for the segments
    std::vector<std::unique_ptr<Worker>> workers_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    mutable std::size_t segment_ = 0;   // the segment being read
    mutable int current_ = -1;          // the buffer being read, of the segment's worker
    mutable std::size_t offset_ = 0;
    mutable bool atEnd_ = false;        // the reader has taken every byte
    std::int64_t position_ = 0;
    mutable std::int64_t taken_ = 0;    // bytes of the buffers handed to the reader
};

} // namespace vantrim
