#pragma once
// Working memory that workers use and the run gives back, lent again for the next file or
// record: a run over thousands of files does not take fresh memory from the system for each
// one (memory touched for the first time is slow to come, under Wine above all). Only a few
// items are kept, so a shelf adds little to the run's memory.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "formats/memory_stream.h"
#include "formats/sync.h"

namespace vantrim {

template <typename T>
class Shelf {
public:
    explicit Shelf(std::size_t keep) : keep_(keep) {}

    // One given back if there is one, else a new one.
    std::unique_ptr<T> lend() {
        {
            const std::lock_guard lock(mutex_);
            if (!items_.empty()) {
                std::unique_ptr<T> item = std::move(items_.back());
                items_.pop_back();
                return item;
            }
        }
        return std::make_unique<T>();
    }
    // Kept for the next lend while the shelf is not full.
    void giveBack(std::unique_ptr<T> item) {
        if (!item) return;
        const std::lock_guard lock(mutex_);
        if (items_.size() < keep_) items_.push_back(std::move(item));
    }

private:
    Mutex mutex_;
    std::vector<std::unique_ptr<T>> items_;
    std::size_t keep_;
};

// Memory streams, kept empty with their memory, as long as the streams kept hold no more than
// a few MiB together (a stream larger than that is let go).
class BufferShelf {
public:
    static constexpr std::int64_t kBytesKept = std::int64_t{16} << 20;

    explicit BufferShelf(std::size_t keep, std::int64_t bytes = kBytesKept) : keep_(keep), bytes_(bytes) {}

    // One given back if there is one, else a new one.
    std::unique_ptr<MemoryStream> lend() {
        {
            const std::lock_guard lock(mutex_);
            if (!items_.empty()) {
                std::unique_ptr<MemoryStream> item = std::move(items_.back());
                items_.pop_back();
                kept_ -= item->capacity();
                return item;
            }
        }
        return std::make_unique<MemoryStream>();
    }
    void giveBack(std::unique_ptr<MemoryStream> buffer) {
        if (!buffer) return;
        buffer->truncate();
        const std::lock_guard lock(mutex_);
        if (items_.size() < keep_ && kept_ + buffer->capacity() <= bytes_) {
            kept_ += buffer->capacity();
            items_.push_back(std::move(buffer));
        }
    }

private:
    Mutex mutex_;
    std::vector<std::unique_ptr<MemoryStream>> items_;
    std::size_t keep_;
    std::int64_t bytes_;
    std::int64_t kept_ = 0;   // the capacity of the streams on the shelf
};

} // namespace vantrim
