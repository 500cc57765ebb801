#include "formats/decode_ahead_stream.h"

#include <algorithm>
#include <optional>

#include "formats/error.h"
#include "formats/inflate_stream.h"
#include "formats/inflater.h"

namespace vantrim {
namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
// One thread from the start: enough to keep it going while the reader writes a file.
constexpr std::size_t kBuffersAlone = 4;
// Threads taking segments in turn: 2 MiB each, a segment of a cabinet of a few hundred MiB
// (see restart_points.h), so that the thread whose segment comes next decodes all of it while
// the reader takes the segment before.
constexpr std::size_t kBuffersPerSegmentThread = 8;
// The sources of segments are read in smaller pieces: a segment's compressed bytes end in the
// middle of a piece, and the rest of it is read for nothing.
constexpr std::size_t kSegmentInputChunk = 64 * 1024;

} // namespace

DecodeAheadStream::DecodeAheadStream(Stream& source) {
    addWorker(kBuffersAlone);
    workers_[0]->thread = std::thread([this, &source] { decode(*workers_[0], 0, source, Inflater::kInputChunk); });
}

DecodeAheadStream::DecodeAheadStream(const std::function<std::unique_ptr<Stream>()>& openSource,
                                     const RestartPoints& points, int threads)
    : points_(&points.points()), segments_(points.points().size() + 1) {
    const std::size_t count = std::clamp<std::size_t>(threads > 0 ? threads : 1, 1, segments_);
    // Every source is open before any thread starts, so that a failure to open leaves nothing running.
    for (std::size_t i = 0; i < count; ++i) {
        sources_.push_back(openSource());
        addWorker(kBuffersPerSegmentThread);
    }
    for (std::size_t i = 0; i < count; ++i)
        workers_[i]->thread = std::thread([this, i] { decode(*workers_[i], i, *sources_[i], kSegmentInputChunk); });
}

DecodeAheadStream::~DecodeAheadStream() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (const auto& worker : workers_) worker->thread.join();
}

void DecodeAheadStream::addWorker(std::size_t buffers) {
    auto worker = std::make_unique<Worker>();
    worker->buffers.resize(buffers);
    for (std::size_t i = 0; i < buffers; ++i) {
        worker->buffers[i].data.reset(new std::uint8_t[kBufferSize]);
        worker->free.push_back(static_cast<int>(i));
    }
    workers_.push_back(std::move(worker));
}

void DecodeAheadStream::decode(Worker& worker, std::size_t first, Stream& source, std::size_t inputChunk) {
    try {
        const std::int64_t streamStart = source.position();
        for (std::size_t segment = first; segment < segments_; segment += workers_.size()) {
            std::optional<Inflater> in;
            if (segment == 0) in.emplace(source, nullptr, inputChunk);
            else in.emplace(source, streamStart, (*points_)[segment - 1], inputChunk);
            const bool last = segment + 1 == segments_;
            std::int64_t left = last ? INT64_MAX
                                     : (*points_)[segment].output - (segment == 0 ? 0 : (*points_)[segment - 1].output);
            for (bool ends = false; !ends;) {
                const int index = freeBuffer(worker);
                if (index < 0) return;
                Buffer& buffer = worker.buffers[index];
                buffer.size = 0;
                while (buffer.size < kBufferSize && left > 0 && !in->ended()) {
                    const std::size_t n = in->decode(buffer.data.get() + buffer.size,
                                                     static_cast<std::size_t>(std::min<std::int64_t>(kBufferSize - buffer.size, left)));
                    buffer.size += n;
                    left -= static_cast<std::int64_t>(n);
                }
                ends = left == 0 || in->ended();
                // A segment that ends before the next point: the stream is not the one the points were taken from.
                if (ends && !last && left > 0) throw Error("Compressed stream is possibly corrupted (unexpected end of compressed data)");
                buffer.endsSegment = ends;
                {
                    const std::lock_guard lock(mutex_);
                    worker.filled.push_back(index);
                }
                changed_.notify_all();
            }
        }
    } catch (...) {
        const std::lock_guard lock(mutex_);
        worker.failure = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex_);
        worker.done = true;
    }
    changed_.notify_all();
}

int DecodeAheadStream::freeBuffer(Worker& worker) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopping_ || !worker.free.empty(); });
    if (stopping_) return -1;
    const int index = worker.free.front();
    worker.free.pop_front();
    return index;
}

bool DecodeAheadStream::next() const {
    if (atEnd_) return false;
    std::unique_lock lock(mutex_);
    if (current_ >= 0) {
        Worker& worker = reading();
        if (worker.buffers[current_].endsSegment) ++segment_;
        worker.free.push_back(current_);
        current_ = -1;
        offset_ = 0;
        changed_.notify_all();
    }
    for (;;) {
        if (segment_ >= segments_) {
            atEnd_ = true;
            return false;
        }
        Worker& worker = reading();
        changed_.wait(lock, [&] { return !worker.filled.empty() || worker.done; });
        if (worker.filled.empty()) {
            if (worker.failure) std::rethrow_exception(worker.failure);
            atEnd_ = true;
            return false;
        }
        const int index = worker.filled.front();
        worker.filled.pop_front();
        if (worker.buffers[index].size > 0) {
            current_ = index;
            taken_ += static_cast<std::int64_t>(worker.buffers[index].size);
            return true;
        }
        // The empty end of a segment.
        worker.free.push_back(index);
        ++segment_;
        changed_.notify_all();
    }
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
    return {reading().buffers[current_].data.get() + offset_, left()};
}

} // namespace vantrim
