#pragma once
// SHA-256 of a byte run, as lower-case hexadecimal, for listings that let support staff check
// a file's content against the original.
#include <cstdint>
#include <span>
#include <string>

namespace vantrim::vtzpack {

std::string sha256Hex(std::span<const std::uint8_t> bytes);

} // namespace vantrim::vtzpack
