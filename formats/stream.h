#pragma once
// A sequential byte source or sink with a current position and a size. Every read and write
// happens at the position and advances it. Setting the position past the end is allowed; the
// next read there fails.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vantrim {

class Stream {
public:
    virtual ~Stream() = default;
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Moves up to n bytes and returns how many moved; 0 at the end (read) or when the sink
    // takes no more (write).
    virtual std::size_t read(void* buffer, std::size_t n) = 0;
    virtual std::size_t write(const void* buffer, std::size_t n) = 0;
    virtual std::int64_t position() const = 0;
    virtual void seek(std::int64_t position) = 0;
    virtual std::int64_t size() const = 0;

    // Direct access for streams that hold their bytes in memory, so that codecs can work
    // on them without a copy. A stream without it returns an empty span.
    // readable(): bytes from the position on that lie together (consume with seek).
    virtual std::span<const std::uint8_t> readable() { return {}; }
    // writable(n): room for up to n bytes at the position (commit with committed()).
    virtual std::span<std::uint8_t> writable(std::size_t n) { return {}; }
    virtual void committed(std::size_t n) {}

    // Reads at an offset, for several threads reading one stream at once: readsAt() says
    // whether the stream can; readAt() moves up to n bytes from the offset without using the
    // position (which it may leave anywhere: a thread that walks the stream meanwhile keeps
    // its own, see OffsetReader) and returns how many moved, 0 at the end.
    virtual bool readsAt() const { return false; }
    virtual std::size_t readAt(std::int64_t offset, void* buffer, std::size_t n) const { return 0; }

    // All n bytes or the stream read error (the bytes that were there are consumed).
    void readExact(void* buffer, std::size_t n);
    // All n bytes or the stream write error.
    void writeExact(const void* buffer, std::size_t n);
    // read() for a stream that offers its bytes through readable(): copies from it and
    // consumes with seek until n bytes moved or nothing more is offered.
    std::size_t readThroughReadable(void* buffer, std::size_t n);
    std::int64_t remaining() const {
        const std::int64_t left = size() - position();
        return left > 0 ? left : 0;
    }
};

} // namespace vantrim
