#pragma once
// Sync points: places where the encoder flushed its output to a byte boundary and forgot its
// history (a full flush), so that decoding can start there with nothing of what came before.
// Such a flush ends with an empty stored block, whose last four bytes (its length 0 and the
// complement of that length) are the marker 00 00 FF FF. The same four bytes may stand
// anywhere else in compressed data too, so a marker found by looking only says where a sync
// point may be: decoding up to it tells whether it is one.
#include <cstdint>
#include <memory>
#include <optional>

#include "formats/stream.h"

namespace vantrim {

constexpr std::int64_t kSyncMarkerSize = 4;

// Looks for markers in the compressed stream that starts at `streamStart` in the source,
// through a buffer of its own.
class SyncMarkerFinder {
public:
    SyncMarkerFinder(Stream& source, std::int64_t streamStart);

    // The offset of the first marker that starts in [from, before); the marker may end after
    // `before`. Leaves the source's position as it was.
    std::optional<std::int64_t> find(std::int64_t from, std::int64_t before);

private:
    Stream& source_;
    std::int64_t streamStart_;
    std::unique_ptr<std::uint8_t[]> buffer_;
};

} // namespace vantrim
