#pragma once
// Working memory that workers use and the run gives back, lent again for the next file or
// record: a run over thousands of files does not take fresh memory from the system for each
// one. Only a few items are kept, so a shelf adds little to the run's memory.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "formats/memory_stream.h"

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
    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> items_;
    std::size_t keep_;
};

// Memory streams, kept empty and only when they held at most 1 MiB.
class BufferShelf {
public:
    explicit BufferShelf(std::size_t keep) : shelf_(keep) {}
    std::unique_ptr<MemoryStream> lend() { return shelf_.lend(); }
    void giveBack(std::unique_ptr<MemoryStream> buffer) {
        if (!buffer || buffer->size() > kLargestKept) return;
        buffer->truncate();
        shelf_.giveBack(std::move(buffer));
    }

private:
    static constexpr std::int64_t kLargestKept = std::int64_t{1} << 20;
    Shelf<MemoryStream> shelf_;
};

} // namespace vantrim
