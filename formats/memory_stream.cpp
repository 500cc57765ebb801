/*
 * Keeps the bytes in heap blocks laid end to end, each block starting where the capacity before it
 * ended, so blockAt finds an offset's block by binary search on the starts. Writes go through
 * writable and committed, which add blocks as the position reaches the capacity and move the size
 * up with the position; readable and readAt stop at the size. A gap left by a seek past the size
 * is zero-filled before the next write lands.
 */
#include "formats/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "formats/error.h"

namespace vantrim {
namespace {

constexpr std::size_t kSmallestBlock = 4096;
constexpr std::size_t kLargestBlock = std::size_t{1} << 20;

} // namespace

MemoryStream::MemoryStream(std::span<const std::uint8_t> bytes) {
    // One block of exactly the given size, so copying the bytes in adds no other block.
    reserve(static_cast<std::int64_t>(bytes.size()));
    writeExact(bytes.data(), bytes.size());
    position_ = 0;
}

MemoryStream::MemoryStream(std::string_view bytes)
    : MemoryStream(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {}

std::int64_t MemoryStream::capacity() const {
    if (blocks_.empty()) return 0;
    return blocks_.back().start + static_cast<std::int64_t>(blocks_.back().capacity);
}

void MemoryStream::addBlock(std::size_t capacity) {
    Block block;
    block.start = this->capacity();
    block.capacity = capacity;
    try {
        // A failed allocation, here or in push_back, becomes the stream's out-of-memory error and
        // adds no block.
        block.data.reset(new std::uint8_t[capacity]);
        blocks_.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
}

void MemoryStream::reserve(std::int64_t n) {
    if (n > kMaxSize) throw OutOfMemoryError();
    const std::int64_t missing = n - capacity();
    if (missing > 0) addBlock(static_cast<std::size_t>(missing));
}

void MemoryStream::growTo(std::int64_t newSize) {
    if (newSize <= size_) return;
    if (newSize > kMaxSize) throw OutOfMemoryError();
    while (capacity() < newSize) {
        // Blocks grow with the stream up to a fixed size, so small streams stay small.
        const std::size_t grown = static_cast<std::size_t>(capacity());
        // Each new block is as large as the capacity so far, within 4 KiB and 1 MiB, so the
        // capacity doubles: blocks of 4096, 4096, 8192, 16384 and so on, then 1 MiB each.
        addBlock(std::clamp(grown, kSmallestBlock, kLargestBlock));
    }
    // Bytes between the old end and a position set past it read as zeros.
    for (std::int64_t at = size_; at < newSize;) {
        const Block& block = blocks_[blockAt(at)];
        const std::int64_t end = std::min(newSize, block.start + static_cast<std::int64_t>(block.capacity));
        std::memset(block.data.get() + (at - block.start), 0, static_cast<std::size_t>(end - at));
        at = end;
    }
    size_ = newSize;
}

std::size_t MemoryStream::blockAt(std::int64_t offset) const {
    // The last block starting at or before the offset: starts 0, 4096 and 8192 with offset 5000
    // give index 1. The offset must be at least 0 and below the capacity.
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), offset,
                               [](std::int64_t value, const Block& block) { return value < block.start; });
    return static_cast<std::size_t>(it - blocks_.begin()) - 1;
}

std::span<const std::uint8_t> MemoryStream::readable() {
    if (position_ >= size_) return {};
    const Block& block = blocks_[blockAt(position_)];
    const std::int64_t end = std::min(size_, block.start + static_cast<std::int64_t>(block.capacity));
    return {block.data.get() + (position_ - block.start), static_cast<std::size_t>(end - position_)};
}

std::span<std::uint8_t> MemoryStream::writable(std::size_t n) {
    if (n == 0) return {};
    if (position_ >= kMaxSize) throw OutOfMemoryError();
    growTo(position_);
    // The position can sit exactly at the capacity, where growTo adds nothing. The new block is at
    // least the bytes asked for, up to 1 MiB: capacity 8192 and n of 100000 give a block of
    // 100000.
    if (capacity() <= position_) {
        const std::size_t grown = static_cast<std::size_t>(capacity());
        addBlock(std::clamp(std::max(grown, std::min(n, kLargestBlock)), kSmallestBlock, kLargestBlock));
    }
    const Block& block = blocks_[blockAt(position_)];
    // Room ends at kMaxSize, so no span reaches past the largest size.
    const std::int64_t room = std::min(block.start + static_cast<std::int64_t>(block.capacity), kMaxSize) - position_;
    return {block.data.get() + (position_ - block.start),
            static_cast<std::size_t>(std::min<std::int64_t>(room, static_cast<std::int64_t>(n)))};
}

void MemoryStream::committed(std::size_t n) {
    position_ += static_cast<std::int64_t>(n);
    size_ = std::max(size_, position_);
}

std::size_t MemoryStream::read(void* buffer, std::size_t n) { return readThroughReadable(buffer, n); }

std::size_t MemoryStream::readAt(std::int64_t offset, void* buffer, std::size_t n) const {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < n && offset >= 0 && offset < size_) {
        const Block& block = blocks_[blockAt(offset)];
        const std::int64_t end = std::min(size_, block.start + static_cast<std::int64_t>(block.capacity));
        const std::size_t k = static_cast<std::size_t>(std::min<std::int64_t>(end - offset, static_cast<std::int64_t>(n - done)));
        std::memcpy(out + done, block.data.get() + (offset - block.start), k);
        offset += static_cast<std::int64_t>(k);
        done += k;
    }
    return done;
}

std::size_t MemoryStream::write(const void* buffer, std::size_t n) {
    if (n == 0) return 0;
    // Checked first so that a write passing the limit fails before any byte is copied.
    if (position_ + static_cast<std::int64_t>(n) > kMaxSize) throw OutOfMemoryError();
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        const auto span = writable(n - done);
        std::memcpy(span.data(), in + done, span.size());
        committed(span.size());
        done += span.size();
    }
    return done;
}

void MemoryStream::clear() {
    blocks_.clear();
    // Also asks the vector to free its own array.
    blocks_.shrink_to_fit();
    size_ = 0;
    position_ = 0;
}

std::vector<std::uint8_t> MemoryStream::bytes() const {
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(size_));
    for (const Block& block : blocks_) {
        // Blocks past the size hold nothing readable; the one holding the end is cut at the size.
        if (block.start >= size_) break;
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size_ - block.start, block.capacity));
        out.insert(out.end(), block.data.get(), block.data.get() + n);
    }
    return out;
}

std::string MemoryStream::text() const {
    const auto b = bytes();
    return {b.begin(), b.end()};
}

} // namespace vantrim
