#include "formats/decode_ahead_stream.h"

#include <algorithm>
#include <optional>

#include "formats/error.h"
#include "formats/inflate_stream.h"
#include "formats/inflater.h"
#include "formats/sync_marker.h"

namespace vantrim {
namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
// One thread from the start: enough to keep it going while the reader writes a file.
constexpr std::size_t kBuffersAlone = 4;
// Threads taking segments in turn: 2 MiB each, a segment of a cabinet of a few hundred MiB
// (see restart_points.h), so that the thread whose segment comes next decodes all of it while
// the reader takes the segment before.
constexpr std::size_t kBuffersPerSegmentThread = 8;
// Between sync points, the default span between the segments' starts is about twice the space
// between the sync points that vtzpack leaves in text; 2 MiB each holds what such a segment
// decodes to.
constexpr std::size_t kBuffersPerSyncedThread = 8;
// How far a thread looks ahead for the marker where its segment may end, at a time.
constexpr std::int64_t kMarkerLookahead = 1024 * 1024;
// How far past its mark a thread looks for the marker where its segment starts. vtzpack's sync
// points stand a MiB of cabinet apart, at most about a MiB of compressed bytes; finding none in
// this space, the stream is taken to have none (it is then decoded by the thread before, to its
// end), so that a stream without them is not read through in vain.
constexpr std::int64_t kMarkerSearch = 4 * 1024 * 1024;
// The sources of segments are read in smaller pieces: a segment's compressed bytes end in the
// middle of a piece, and the rest of it is read for nothing.
constexpr std::size_t kSegmentInputChunk = 64 * 1024;
constexpr std::size_t kWindow = 32 * 1024;
constexpr const char* kCannotStartThread = "Cannot start a thread to decode the compressed data: ";

std::thread startStdThread(std::function<void()> work) { return std::thread(std::move(work)); }

} // namespace

DecodeAheadStream::DecodeAheadStream(Stream& source) : startThread_(startStdThread) {
    addWorker(kBuffersAlone);
    try {
        workers_[0]->thread = startThread_([this, &source] { decode(*workers_[0], 0, source, Inflater::kInputChunk); });
    } catch (const std::exception& e) {
        throw Error(std::string(kCannotStartThread) + e.what());
    }
}

DecodeAheadStream::DecodeAheadStream(const OpenSource& openSource, const RestartPoints& points, int threads,
                                     StartThread startThread)
    : startThread_(startThread ? std::move(startThread) : startStdThread), points_(&points.points()),
      segments_(points.points().size() + 1) {
    const std::size_t count = std::clamp<std::size_t>(threads > 0 ? threads : 1, 1, segments_);
    // Every source is open before any thread starts, so that a failure to open leaves nothing running.
    for (std::size_t i = 0; i < count; ++i) sources_.push_back(openSource());
    startWorkers(count, kSegmentInputChunk);
}

DecodeAheadStream::DecodeAheadStream(const OpenSource& openSource, RestartPoints* keep, int threads,
                                     std::int64_t segmentSpan, StartThread startThread)
    : startThread_(startThread ? std::move(startThread) : startStdThread), segments_(SIZE_MAX), synced_(true), segmentSpan_(std::max<std::int64_t>(segmentSpan, 1)), keep_(keep) {
    const std::size_t count = threads > 0 ? threads : 1;
    for (std::size_t i = 0; i < count; ++i) sources_.push_back(openSource());
    streamStart_ = sources_[0]->position();
    if (keep_) runPoints_ = RestartPoints(keep_->spacing());
    startWorkers(count, kSegmentInputChunk);
}

DecodeAheadStream::~DecodeAheadStream() { stopWorkers(); }

void DecodeAheadStream::addWorker(std::size_t buffers) {
    auto worker = std::make_unique<Worker>();
    worker->buffers.resize(buffers);
    for (std::size_t i = 0; i < buffers; ++i) {
        worker->buffers[i].data.reset(new std::uint8_t[kBufferSize]);
        worker->free.push_back(static_cast<int>(i));
    }
    workers_.push_back(std::move(worker));
}

void DecodeAheadStream::startWorkers(std::size_t count, std::size_t inputChunk) {
    for (std::size_t i = 0; i < count; ++i) addWorker(synced_ ? kBuffersPerSyncedThread : kBuffersPerSegmentThread);
    for (std::size_t i = 0; i < count; ++i) {
        try {
            workers_[i]->thread = startThread_([this, i, inputChunk] {
                if (synced_) decodeSynced(*workers_[i], i, *sources_[i], inputChunk);
                else decode(*workers_[i], i, *sources_[i], inputChunk);
            });
        } catch (const std::exception& e) {
            // The threads started so far are stopped and joined: none outlives the stream,
            // which may not even have been made.
            stopWorkers();
            throw Error(std::string(kCannotStartThread) + e.what());
        }
    }
}

void DecodeAheadStream::stopWorkers() noexcept {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (const auto& worker : workers_)
        if (worker->thread.joinable()) worker->thread.join();
    workers_.clear();
    stopping_ = false;
}

void DecodeAheadStream::decode(Worker& worker, std::size_t first, Stream& source, std::size_t inputChunk) {
    try {
        const std::int64_t streamStart = source.position();
        std::optional<Inflater> in;
        for (std::size_t segment = first; segment < segments_; segment += workers_.size()) {
            if (segment == 0) in.emplace(source, nullptr, inputChunk);
            else if (in) in->restartAt(streamStart, (*points_)[segment - 1]);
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
                buffer.streamEnd = in->ended() ? in->inputUsed() : -1;
                handOver(worker, index);
            }
        }
    } catch (...) {
        finished(worker, std::current_exception());
        return;
    }
    finished(worker, nullptr);
}

void DecodeAheadStream::decodeSynced(Worker& worker, std::size_t first, Stream& source, std::size_t inputChunk) {
    // Written only while no thread runs.
    const RestartPoint& runStart = runStart_;
    const bool alone = workers_.size() == 1;
    const auto mark = [&](std::size_t segment) {
        return runStart.input + static_cast<std::int64_t>(segment) * segmentSpan_;
    };
    Worker& following = *workers_[(first + 1) % workers_.size()];
    SyncMarkerFinder markers(source, streamStart_);
    try {
        std::optional<Inflater> in;
        for (std::size_t segment = first;; segment += workers_.size()) {
            std::int64_t start = runStart.input;
            bool empty = false;
            if (segment == 0) {
                in.emplace(source, streamStart_, runStart, inputChunk);
                // Restart points for a later decoding, also where no sync points are.
                if (keep_) in->keepPoints(&runPoints_);
            } else {
                const auto marker = markers.find(mark(segment), mark(segment) + kMarkerSearch);
                if (!marker) {
                    // No segment starts here, nor later: the segment before runs to the stream's end.
                    const std::lock_guard lock(mutex_);
                    worker.segment = segment;
                    worker.start = -1;
                    break;
                }
                start = *marker + kSyncMarkerSize;
                // Starting at or after the next mark, the segment is empty: the next starts there too.
                empty = *marker >= mark(segment + 1);
                const RestartPoint point{.input = start, .bits = 0, .output = 0, .window = {}};
                if (empty) {
                } else if (in) {
                    in->restartAt(streamStart_, point);
                } else {
                    in.emplace(source, streamStart_, point, inputChunk);
                }
            }
            {
                const std::lock_guard lock(mutex_);
                worker.segment = segment;
                worker.start = start;
            }
            // The segment ends at the first marker after the next mark where the decoder stands on
            // a block boundary: the one where the thread of the next segment started, or else
            // the next found as the decoder comes near. Alone, a thread decodes to the stream's end.
            std::int64_t limit = alone ? INT64_MAX : mark(segment + 1);
            bool limitIsMarker = false;
            std::int64_t end = empty ? start : -1;
            const auto take = [&](std::uint8_t* to, std::size_t n) -> std::size_t {
                for (;;) {
                    const std::size_t got = in->decode(to, n);
                    if (got > 0 || in->ended()) return got;
                    if (limitIsMarker && in->atBoundaryAtLimit()) {
                        end = limit;
                        return 0;
                    }
                    std::optional<std::int64_t> marker;
                    bool noneAhead = false;
                    if (!limitIsMarker) {
                        const std::lock_guard lock(mutex_);
                        if (following.segment == segment + 1) {
                            noneAhead = following.start < 0;
                            if (!noneAhead) marker = following.start - kSyncMarkerSize;
                        }
                    }
                    const std::int64_t from = limitIsMarker ? limit - kSyncMarkerSize + 1 : limit;
                    if (!marker && !noneAhead) marker = markers.find(from, from + kMarkerLookahead);
                    limitIsMarker = marker.has_value();
                    limit = marker ? *marker + kSyncMarkerSize : noneAhead ? INT64_MAX : from + kMarkerLookahead;
                    in->limitInput(limit);
                }
            };
            if (!empty) in->limitInput(limit);
            std::int64_t skip = segment == 0 ? runSkip_ : 0;
            bool firstBuffer = true;
            for (bool ends = false; !ends;) {
                const int index = freeBuffer(worker);
                if (index < 0) return;
                Buffer& buffer = worker.buffers[index];
                buffer.size = 0;
                buffer.start = firstBuffer ? start : -1;
                buffer.end = -1;
                buffer.streamEnd = -1;
                buffer.window.clear();
                firstBuffer = false;
                // The bytes the reader took before decoding had to start again.
                while (skip > 0) {
                    const std::size_t n = take(buffer.data.get(), static_cast<std::size_t>(std::min<std::int64_t>(kBufferSize, skip)));
                    if (n == 0) break;
                    skip -= static_cast<std::int64_t>(n);
                }
                while (!empty && buffer.size < kBufferSize && end < 0 && !in->ended()) {
                    const std::size_t n = take(buffer.data.get() + buffer.size, kBufferSize - buffer.size);
                    buffer.size += n;
                }
                ends = empty || end >= 0 || in->ended();
                buffer.endsSegment = ends;
                if (ends) {
                    buffer.end = end;
                    if (!empty) buffer.window = in->window();
                    if (!empty && in->ended()) buffer.streamEnd = in->inputUsed();
                }
                handOver(worker, index);
            }
            if (!empty && in->ended()) break;   // nothing comes after the stream's end
        }
    } catch (...) {
        finished(worker, std::current_exception());
        return;
    }
    finished(worker, nullptr);
}

void DecodeAheadStream::finished(Worker& worker, std::exception_ptr failure) {
    {
        const std::lock_guard lock(mutex_);
        worker.failure = std::move(failure);
        worker.done = true;
    }
    changed_.notify_all();
}

void DecodeAheadStream::handOver(Worker& worker, int index) {
    {
        const std::lock_guard lock(mutex_);
        worker.filled.push_back(index);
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
    if (broken_) std::rethrow_exception(broken_);
    if (atEnd_) return false;
    std::unique_lock lock(mutex_);
    if (current_ >= 0) {
        Worker& worker = reading();
        const Buffer& buffer = worker.buffers[current_];
        if (buffer.endsSegment) {
            if (synced_) endSegment(buffer);
            ++segment_;
        }
        worker.free.push_back(current_);
        current_ = -1;
        offset_ = 0;
        changed_.notify_all();
    }
    for (;;) {
        if (atEnd_ || segment_ >= segments_) {
            atEnd_ = true;
            return false;
        }
        Worker& worker = reading();
        changed_.wait(lock, [&] { return !worker.filled.empty() || worker.done; });
        if (worker.filled.empty()) {
            // Between sync points, a segment decoded without the bytes before it may fail where a
            // decoder from the stream's start goes on, and one must start where the one before ended.
            if (synced_ && segment_ > 0) {
                decodeAgain(lock);
                continue;
            }
            if (worker.failure) std::rethrow_exception(worker.failure);
            atEnd_ = true;
            return false;
        }
        const int index = worker.filled.front();
        const Buffer& buffer = worker.buffers[index];
        if (synced_ && buffer.start >= 0 && !takesSegment(buffer)) {
            decodeAgain(lock);
            continue;
        }
        worker.filled.pop_front();
        if (buffer.streamEnd >= 0) compressedSize_ = buffer.streamEnd;
        if (buffer.size > 0) {
            current_ = index;
            taken_ += static_cast<std::int64_t>(buffer.size);
            return true;
        }
        // The empty end of a segment.
        if (synced_) endSegment(buffer);
        worker.free.push_back(index);
        ++segment_;
        changed_.notify_all();
    }
}

bool DecodeAheadStream::takesSegment(const Buffer& first) const {
    if (first.start != segmentStart_) return false;
    pending_.reset();
    if (keep_ && segmentOutput_ > 0 && keep_->due(segmentOutput_)) {
        RestartPoint point{.input = segmentStart_, .bits = 0, .output = segmentOutput_, .window = {}};
        // The first segment of a run was decoded from the window before it, and its point keeps
        // that window. A later one was decoded without it: its point needs none, once the segment
        // has shown that nothing after it reaches back before its start (see endSegment).
        if (segment_ == 0) {
            point.window = window_;
            keep_->add(std::move(point));
        } else {
            pending_ = std::move(point);
        }
    }
    return true;
}

void DecodeAheadStream::endSegment(const Buffer& last) const {
    // A segment decoded without the bytes before it copies nothing from before its start; what
    // follows it is decoded either the same way or from the window at its end, at most 32 KiB
    // back. So when the segment is that long, or ends the stream, a decoding from its start with
    // no window gives the stream's own bytes. A shorter segment's point is left out.
    if (pending_ && (last.end < 0 || taken_ - pending_->output >= static_cast<std::int64_t>(kWindow)))
        keep_->add(std::move(*pending_));
    pending_.reset();
    if (segment_ == 0 && keep_) {
        for (const RestartPoint& point : runPoints_.points())
            if (keep_->due(point.output)) keep_->add(point);
    }
    if (last.end < 0) {
        atEnd_ = true;
        return;
    }
    // The first segment's decoder started with the window; the others without, so theirs
    // follows on from the one before.
    if (segment_ == 0) {
        window_ = last.window;
    } else {
        window_.insert(window_.end(), last.window.begin(), last.window.end());
        if (window_.size() > kWindow) window_.erase(window_.begin(), window_.end() - kWindow);
    }
    segmentStart_ = last.end;
    segmentOutput_ = taken_;
}

void DecodeAheadStream::decodeAgain(std::unique_lock<Mutex>& lock) const {
    RestartPoint start{.input = segmentStart_, .bits = 0, .output = segmentOutput_, .window = window_};
    const std::int64_t skip = taken_ - segmentOutput_;
    pending_.reset();
    lock.unlock();
    // The workers read where the run starts until they are gone: it changes only then.
    const_cast<DecodeAheadStream*>(this)->stopWorkers();
    runStart_ = std::move(start);
    runSkip_ = skip;
    runPoints_ = RestartPoints(keep_ ? keep_->spacing() : RestartPoints::kDefaultSpacing);
    segment_ = 0;
    // What the reader took of the segment is decoded again and dropped, by one thread that goes
    // on to the stream's end: the segments' marks no longer apply from where that ends.
    try {
        const_cast<DecodeAheadStream*>(this)->startWorkers(runSkip_ > 0 ? 1 : sources_.size(), kSegmentInputChunk);
    } catch (...) {
        broken_ = std::current_exception();
        throw;
    }
    lock.lock();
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

void DecodeAheadStream::finish() {
    while (next()) {
    }
    position_ = std::max(position_, taken_);
}

} // namespace vantrim
