/*
 * Builds whole-buffer reads and writes, and a copy out of readable spans, on the stream's own
 * read, write, readable, seek and position. readExact and writeExact loop over partial transfers
 * and treat a transfer of 0 bytes as failure. readThroughReadable stops at the first empty span
 * and returns how much it moved.
 */
#include "formats/stream.h"

#include <algorithm>
#include <cstring>

#include "formats/error.h"

namespace vantrim {

void Stream::readExact(void* buffer, std::size_t n) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (n > 0) {
        const std::size_t got = read(out, n);
        if (got == 0) throw Error(kStreamReadError);
        out += got;
        n -= got;
    }
}

void Stream::writeExact(const void* buffer, std::size_t n) {
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (n > 0) {
        const std::size_t put = write(in, n);
        if (put == 0) throw Error(kStreamWriteError);
        in += put;
        n -= put;
    }
}

std::size_t Stream::readThroughReadable(void* buffer, std::size_t n) {
    auto* to = static_cast<std::uint8_t*>(buffer);
    std::size_t moved = 0;
    while (moved < n) {
        const auto span = readable();
        if (span.empty()) break;
        const std::size_t k = std::min(span.size(), n - moved);
        std::memcpy(to + moved, span.data(), k);
        // Advances past the copied bytes before asking for the next span.
        seek(position() + static_cast<std::int64_t>(k));
        moved += k;
    }
    return moved;
}

} // namespace vantrim
