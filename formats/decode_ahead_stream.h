#pragma once
// A compressed stream decoded ahead of its reader: the stream is decoded on threads of their
// own into a few buffers each, while the reader takes the bytes of those already filled, so
// that the decoding and what the reader does with the bytes (writing them to files) overlap.
//
// It is decoded in segments, each thread taking the segments in turn, so that two threads
// decode about twice as fast as one. The segments run
// - between restart points kept by an earlier decoding (see restart_points.h);
// - or, on a first decoding, between the encoder's sync points (see sync_marker.h): a thread
//   starts its segment at the first marker after a mark in the compressed bytes, without the
//   bytes before it, and that start is taken only once the segment before has ended there on a
//   block boundary; a segment whose start is not taken, or that fails, is decoded again from
//   the end of the one before, as a decoder from the stream's start would go on. A stream
//   without sync points is thus decoded by one thread from its start, as one segment. The
//   restart points kept at the starts of segments decoded this way hold no window;
// - or, with neither, as one segment on one thread.
// Either way the reader sees the bytes, positions and size of the inflate stream itself, in
// order, and its errors once it has taken the bytes decoded before them. Forward only, as the
// inflate stream.
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "formats/restart_points.h"
#include "formats/stream.h"
#include "formats/sync.h"

namespace vantrim {

class DecodeAheadStream final : public Stream {
public:
    using OpenSource = std::function<std::unique_ptr<Stream>()>;
    // Starts a decoding thread (std::thread's way when empty); tests make it fail as a system
    // that runs out of threads does. A thread that cannot be started fails the stream with
    // "Cannot start a thread to decode the compressed data: " and the reason, with the threads
    // started before it stopped and joined.
    using StartThread = std::function<std::thread(std::function<void()>)>;

    // Decodes from the source's position on, on one thread. The source belongs to that thread
    // until this stream is gone.
    explicit DecodeAheadStream(Stream& source);
    // Decodes the stream in segments between the points, on `threads` threads; each thread
    // opens a source of its own that stands at the stream's start. The points must stay as
    // they are until this stream is gone.
    DecodeAheadStream(const OpenSource& openSource, const RestartPoints& points, int threads = 2,
                      StartThread startThread = {});
    // Decodes the stream from its start in segments between its sync points, on `threads`
    // threads, each with a source of its own as above; keeps restart points in `keep`, when
    // given, at the segments' starts. A segment starts at the first marker after each multiple
    // of `segmentSpan` compressed bytes.
    static constexpr std::int64_t kSegmentSpan = 512 * 1024;
    DecodeAheadStream(const OpenSource& openSource, RestartPoints* keep, int threads = 2,
                      std::int64_t segmentSpan = kSegmentSpan, StartThread startThread = {});
    ~DecodeAheadStream() override;

    std::size_t read(void* buffer, std::size_t n) override;
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::int64_t position() const override { return position_; }
    void seek(std::int64_t position) override;
    std::int64_t size() const override;
    std::span<const std::uint8_t> readable() override;
    // Decodes and drops everything up to the stream's end; size() is exact from then on.
    void finish();
    // The compressed stream's length, from its start in the sources to just after its last
    // byte, once the reader has reached its end; -1 before.
    std::int64_t compressedSize() const { return compressedSize_; }

private:
    struct Buffer {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t size = 0;
        bool endsSegment = false;
        // Between sync points: on a segment's first buffer, the compressed offset where it
        // starts; on its last, the one where it ends (-1: at the stream's end) and the window
        // there as its decoder has it.
        std::int64_t start = -1;
        std::int64_t end = -1;
        std::vector<std::uint8_t> window;
        // On the buffer that ends the stream: its compressed length.
        std::int64_t streamEnd = -1;
    };
    // One decoding thread with its buffers: it decodes segment `first`, then every
    // threads-th segment after it.
    struct Worker {
        std::vector<Buffer> buffers;
        std::deque<int> filled, free;
        bool done = false;   // has filled its last buffer, or failed
        // Between sync points: the segment it decodes and the compressed offset where it starts
        // (-1: no marker at or after the segment's mark, so no segment starts there or later).
        std::size_t segment = SIZE_MAX;
        std::int64_t start = -1;
        std::exception_ptr failure;
        std::thread thread;
    };

    void addWorker(std::size_t buffers);
    void startWorkers(std::size_t count, std::size_t inputChunk);
    void stopWorkers() noexcept;
    void decode(Worker& worker, std::size_t first, Stream& source, std::size_t inputChunk);
    void decodeSynced(Worker& worker, std::size_t first, Stream& source, std::size_t inputChunk);
    // Marks the worker done, with the failure that ended it, if any.
    void finished(Worker& worker, std::exception_ptr failure);
    // Hands a filled buffer to the reader.
    void handOver(Worker& worker, int index);
    // A free buffer of the worker, or -1 when the stream is going.
    int freeBuffer(Worker& worker);
    // Hands the buffer taken back and waits for the next filled one; false at the end.
    bool next() const;
    // Between sync points: whether the reader takes the segment whose first buffer this is.
    bool takesSegment(const Buffer& first) const;
    // Between sync points: takes the end of the segment just read.
    void endSegment(const Buffer& last) const;
    // Between sync points: decodes again from the end of the segment before the one being
    // read, dropping what the reader has taken of it.
    void decodeAgain(std::unique_lock<Mutex>& lock) const;
    std::size_t left() const { return current_ < 0 ? 0 : reading().buffers[current_].size - offset_; }
    Worker& reading() const { return *workers_[segment_ % workers_.size()]; }

    StartThread startThread_;
    const std::vector<RestartPoint>* points_ = nullptr;
    std::size_t segments_ = 1;
    std::vector<std::unique_ptr<Stream>> sources_;   // the sources opened for the segments
    mutable std::vector<std::unique_ptr<Worker>> workers_;
    mutable Mutex mutex_;
    mutable ConditionVariable changed_;
    mutable bool stopping_ = false;
    mutable std::size_t segment_ = 0;   // the segment being read
    mutable int current_ = -1;          // the buffer being read, of the segment's worker
    mutable std::size_t offset_ = 0;
    mutable bool atEnd_ = false;        // the reader has taken every byte
    mutable std::exception_ptr broken_; // the decoding could not start again: no worker is left
    std::int64_t position_ = 0;
    mutable std::int64_t taken_ = 0;    // bytes of the buffers handed to the reader
    mutable std::int64_t compressedSize_ = -1;

    // Between sync points: the place the decoding (re)starts from, with the decoded bytes there
    // that the reader already took; the segment being read and where it must start; what the
    // reader took before it and the window there.
    bool synced_ = false;
    std::int64_t segmentSpan_ = kSegmentSpan;
    RestartPoints* keep_ = nullptr;
    std::int64_t streamStart_ = 0;   // in the sources
    mutable RestartPoint runStart_;
    mutable RestartPoints runPoints_;   // kept by the run's first segment, which decodes from a known place
    mutable std::int64_t runSkip_ = 0;
    mutable std::int64_t segmentStart_ = 0;
    mutable std::int64_t segmentOutput_ = 0;
    mutable std::vector<std::uint8_t> window_;
    // The restart point at the start of the segment being read, kept without a window once the
    // segment has ended (see endSegment).
    mutable std::optional<RestartPoint> pending_;
};

} // namespace vantrim
