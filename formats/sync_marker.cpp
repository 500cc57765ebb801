#include "formats/sync_marker.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace vantrim {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::uint8_t kMarker[kSyncMarkerSize] = {0x00, 0x00, 0xFF, 0xFF};
// Each read keeps the last three bytes of the one before, for a marker across the two.
constexpr std::size_t kCarry = kSyncMarkerSize - 1;

// The first marker that starts in [p, end) and ends there too. A marker starts with a zero byte:
// eight bytes at a time are passed over while none of them is zero (the C library's memchr is
// not always quick, and stops at every zero of the data, one in 256 bytes of noise).
const std::uint8_t* firstMarker(const std::uint8_t* p, const std::uint8_t* end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
    while (end - p >= kSyncMarkerSize) {
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (((word - kOnes) & ~word & kHighs) == 0) {
                p += 8;
                continue;
            }
        }
        if (p[0] == kMarker[0] && p[1] == kMarker[1] && p[2] == kMarker[2] && p[3] == kMarker[3]) return p;
        ++p;
    }
    return nullptr;
}

} // namespace

SyncMarkerFinder::SyncMarkerFinder(Stream& source, std::int64_t streamStart)
    : source_(source), streamStart_(streamStart), buffer_(new std::uint8_t[kCarry + kChunk]) {}

std::optional<std::int64_t> SyncMarkerFinder::find(std::int64_t from, std::int64_t before) {
    Stream& source = source_;
    const std::int64_t restore = source.position();
    std::optional<std::int64_t> found;
    std::uint8_t* const buffer = buffer_.get();
    std::uint8_t* const data = buffer + kCarry;
    std::size_t carried = 0;
    std::int64_t at = from;   // the offset of data[0]
    source.seek(streamStart_ + from);
    while (!found && at - static_cast<std::int64_t>(carried) < before) {
        const std::size_t got = source.read(data, kChunk);
        if (got == 0) break;
        const std::uint8_t* const begin = data - carried;
        const std::uint8_t* const end = data + got;
        const std::uint8_t* const p = firstMarker(begin, end);
        if (p && at + (p - data) < before) found = at + (p - data);
        carried = std::min<std::size_t>(kCarry, static_cast<std::size_t>(end - begin));
        std::memmove(buffer + kCarry - carried, end - carried, carried);
        at += static_cast<std::int64_t>(got);
    }
    source.seek(restore);
    return found;
}

} // namespace vantrim
