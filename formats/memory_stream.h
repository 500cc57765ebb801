#pragma once
// A growable byte buffer in memory, starting empty at position 0. Its size is a signed 32-bit
// number, so it holds less than 2 GiB; growing past that, or past the memory available,
// raises the out-of-memory error.
//
// The bytes are kept in blocks rather than in one array, so that growing never copies what
// is already there and a buffer of N bytes never needs 2N while it grows.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "formats/stream.h"

namespace vantrim {

class MemoryStream final : public Stream {
public:
    static constexpr std::int64_t kMaxSize = INT32_MAX;

    MemoryStream() = default;
    explicit MemoryStream(std::span<const std::uint8_t> bytes);
    explicit MemoryStream(std::string_view bytes);

    std::size_t read(void* buffer, std::size_t n) override;
    std::size_t write(const void* buffer, std::size_t n) override;
    std::int64_t position() const override { return position_; }
    void seek(std::int64_t position) override { position_ = position < 0 ? 0 : position; }
    std::int64_t size() const override { return size_; }

    std::span<const std::uint8_t> readable() override;
    // Safe from several threads while nothing writes to the stream.
    bool readsAt() const override { return true; }
    std::size_t readAt(std::int64_t offset, void* buffer, std::size_t n) const override;
    std::span<std::uint8_t> writable(std::size_t n) override;
    void committed(std::size_t n) override;

    // Makes room for a total of n bytes in one go, for a caller that knows the size ahead.
    void reserve(std::int64_t n);
    // Empties the stream and releases its memory.
    void clear();
    // Empties the stream but keeps its memory for the next use.
    void truncate() { size_ = position_ = 0; }
    // The bytes it can hold without taking more memory.
    std::int64_t capacity() const;
    // A copy of every byte, whatever the position.
    std::vector<std::uint8_t> bytes() const;
    std::string text() const;

private:
    struct Block {
        std::unique_ptr<std::uint8_t[]> data;
        std::int64_t start = 0;
        std::size_t capacity = 0;
    };

    void addBlock(std::size_t capacity);
    void growTo(std::int64_t size);   // capacity for size bytes, gap zero-filled, size set
    std::size_t blockAt(std::int64_t offset) const;

    std::vector<Block> blocks_;
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
};

} // namespace vantrim
