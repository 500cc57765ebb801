/*
 * Reads backup records ahead of the restore and inflates their data on workers. readAhead reads
 * each record's header, then either copies the compressed data (a plain stream) or skips it so
 * that a worker reads it at its offset (a stream that reads at offsets). It then submits an
 * inflate job. next gives back the previous record's buffers, refills the queue, and takes the
 * front result in archive order. held_ bounds memory by charging each inflating record its
 * compressed size plus the in-memory limit.
 */
#include "engine/backup/records_ahead.h"

#include <algorithm>

#include "engine/backup/stoppable_stream.h"
#include "formats/deflate.h"
#include "formats/error.h"

namespace vantrim {
namespace {

// Restored bytes in memory up to a limit; a write past it fails, and the worker gives up.
class LimitedMemory final : public Stream {
public:
    LimitedMemory(MemoryStream& bytes, std::int64_t limit) : bytes_(bytes), limit_(limit) {}

    std::size_t read(void*, std::size_t) override { return 0; }
    std::size_t write(const void* buffer, std::size_t n) override {
        return static_cast<std::int64_t>(n) > room() ? 0 : bytes_.write(buffer, n);
    }
    std::int64_t position() const override { return bytes_.position(); }
    void seek(std::int64_t position) override { bytes_.seek(position); }
    std::int64_t size() const override { return bytes_.size(); }
    std::span<std::uint8_t> writable(std::size_t n) override {
        const std::int64_t left = room();
        if (left <= 0) return {};
        // A request for 64 KiB with 10 KiB of room gets a 10 KiB span; once the limit is reached
        // the span is empty.
        return bytes_.writable(static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), left)));
    }
    void committed(std::size_t n) override { bytes_.committed(n); }

private:
    std::int64_t room() const { return limit_ - bytes_.size(); }

    MemoryStream& bytes_;
    std::int64_t limit_;
};

std::unique_ptr<MemoryStream> inflated(MemoryStream& compressed, std::int64_t limit, BufferShelf& shelf,
                                       const std::atomic<bool>& stopping) {
    try {
        auto bytes = shelf.lend();
        LimitedMemory destination(*bytes, limit);
        StoppableSource source(compressed, stopping);
        inflateWholeStream(source, destination);
        return bytes;
    } catch (...) {
        return nullptr;   // too large, damaged or out of memory: the restore does it itself
    }
}

// With the default 64 MiB budget, a record's restored bytes may fill 4 MiB before the worker gives
// up on it.
constexpr std::int64_t kInMemoryShare = 16;
// A record that the restore's thread may decode itself while it waits: a few milliseconds of
// work at most, so that window messages still run often.
constexpr std::uint32_t kHelpableSize = 256 * 1024;

} // namespace

// The in-memory limit is kept at 1 or more, so a budget under 16 bytes still gives a positive
// limit.
RecordsAhead::RecordsAhead(Stream& archive, const WorkLimits& limits)
    : archive_(archive), budget_(limits.budget), inMemoryLimit_(std::max<std::int64_t>(limits.budget / kInMemoryShare, 1)),
      ahead_(limits.jobsAhead()), shelf_(limits.buffersKept()), work_(limits.workerCount()) {
    // Only a stream that reads at offsets gets a separate walk, starting at the current position,
    // which leaves the archive itself for the workers' reads.
    if (archive.readsAt()) reader_.emplace(archive, archive.position());
}

void RecordsAhead::readAhead() {
    Stream& walk = reader_ ? static_cast<Stream&>(*reader_) : archive_;
    // When the queue is empty, one record is always read whatever the budget, so a record larger
    // than the budget still goes through. After a read failure nothing more is read.
    while (!readFailed_ && walk.position() < walk.size() && (pending_.empty() || (held_ < budget_ && pending_.size() < ahead_))) {
        Pending p;
        std::int64_t offset = 0;
        try {
            p.record.header = readBackupRecordHeader(walk);
            const std::uint32_t size = p.record.header.compressedSize;
            if (size > 0) {
                p.record.compressed = shelf_.lend();
                offset = walk.position();
                if (!reader_)
                    readBackupRecordData(archive_, size, *p.record.compressed);
                else if (size <= walk.remaining())
                    walk.seek(offset + size);   // a worker reads the data
                else {
                    // The data runs past the archive's end: the walk is moved to the end and the
                    // record carries the read error.
                    walk.seek(walk.size());
                    throw Error(kStreamReadError);
                }
            }
        } catch (...) {
            p.readError = std::current_exception();
            readFailed_ = true;
        }
        if (!p.readError && p.record.compressed) {
            const Stream* unread = reader_ ? &archive_ : nullptr;
            work_.submit([compressed = p.record.compressed.get(), unread, offset, size = p.record.header.compressedSize,
                          limit = inMemoryLimit_, &shelf = shelf_, &stopping = work_.stopping()] {
                Inflated result;
                try {
                    // A read Error here is not rethrown; it is reported as unread, and next raises
                    // the stream read error for it.
                    if (unread) readBackupRecordDataAt(*unread, offset, size, *compressed);
                } catch (const Error&) {
                    result.unread = true;
                    return result;
                }
                result.bytes = inflated(*compressed, limit, shelf, stopping);
                return result;
            }, p.record.header.compressedSize <= kHelpableSize);
            p.inflating = true;
            // For example, with 1 MiB records under the 64 MiB budget, each charges 1 + 4 MiB.
            // Reading goes on while held_ is below 64 MiB, so 13 records are queued (60 MiB before
            // the last one).
            p.held = p.record.header.compressedSize + inMemoryLimit_;
            held_ += p.held;
        }
        pending_.push_back(std::move(p));
    }
}

bool RecordsAhead::next(AheadRecord& record) {
    // The previous record is written.
    shelf_.giveBack(std::move(record.inflated));
    shelf_.giveBack(std::move(record.compressed));
    readAhead();
    if (pending_.empty()) return false;
    Pending p = std::move(pending_.front());
    pending_.pop_front();
    // The record's charge is released as it leaves the queue, so the next call may read further
    // ahead.
    held_ -= p.held;
    if (p.inflating) {
        // The restore's thread decodes small records itself while it would wait for a worker.
        work_.helpUntilFrontReady();
        Inflated result = work_.take();
        // A record has either a read error or an inflating job, never both, since only records
        // read without error are submitted.
        if (result.unread) throw Error(kStreamReadError);
        p.record.inflated = std::move(result.bytes);
    }
    if (p.readError) std::rethrow_exception(p.readError);
    // Rewound to the start that AheadRecord promises, since reading the data left its position at
    // the end.
    if (p.record.compressed) p.record.compressed->seek(0);
    record = std::move(p.record);
    return true;
}

} // namespace vantrim
