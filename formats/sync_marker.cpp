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
        for (const std::uint8_t* p = begin; end - p >= kSyncMarkerSize;) {
            p = static_cast<const std::uint8_t*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
            if (!p || end - p < kSyncMarkerSize) break;
            const std::int64_t offset = at + (p - data);
            if (offset >= before) break;
            if (std::memcmp(p, kMarker, kSyncMarkerSize) == 0) {
                found = offset;
                break;
            }
            ++p;
        }
        carried = std::min<std::size_t>(kCarry, static_cast<std::size_t>(end - begin));
        std::memmove(buffer + kCarry - carried, end - carried, carried);
        at += static_cast<std::int64_t>(got);
    }
    source.seek(restore);
    return found;
}

} // namespace vantrim
