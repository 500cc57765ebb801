#pragma once
// SHA-256 of a byte run, as lower-case hexadecimal, for listings that let support staff check
// a file's content against the original.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vantrim::vtzpack {

// Fed piece by piece, for content read as a stream.
class Sha256 {
public:
    void update(std::span<const std::uint8_t> bytes);
    // The digest of everything fed; the object is spent.
    std::string hex();

private:
    void compress();

    std::array<std::uint32_t, 8> state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<std::uint8_t, 64> block_{};
    std::size_t used_ = 0;
    std::uint64_t length_ = 0;
};

std::string sha256Hex(std::span<const std::uint8_t> bytes);

} // namespace vantrim::vtzpack
