#pragma once
// Sizes on a drive as the checks before an install or a restore count them: in whole clusters,
// added without wrapping round, and shown in megabytes.
#include <cstdint>
#include <limits>
#include <string>

namespace vantrim {

// The room that a file of `size` bytes takes: whole clusters (a cluster of 0 counts as 1).
inline std::uint64_t inClusters(std::uint64_t size, std::uint64_t cluster) {
    if (cluster == 0) cluster = 1;
    return size / cluster * cluster + (size % cluster ? cluster : 0);
}

// a + b, or the largest value where the sum would not fit.
inline std::uint64_t addWithoutWrap(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The bytes in megabytes of 1,048,576 bytes, rounded up (a need) or down (what is free).
inline std::string megabytesText(std::uint64_t bytes, bool roundUp) {
    constexpr std::uint64_t kMegabyte = 1024 * 1024;
    return std::to_string(bytes / kMegabyte + (roundUp && bytes % kMegabyte ? 1 : 0));
}

} // namespace vantrim
