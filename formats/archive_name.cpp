/*
 * Builds a backup archive's path by folding the folder text into a 32-bit key, summing every byte
 * over 16 passes, then putting the key between a fixed prefix and extension.
 */
#include "formats/archive_name.h"

#include <cstdio>

namespace vantrim {
namespace {

constexpr const char* kArchivePrefix = "c:\\VantrimBackup";
constexpr const char* kArchiveExtension = ".vtb";
constexpr int kPasses = 16;
constexpr std::uint32_t kByteFactor = 4095;
constexpr std::uint32_t kPassFactor = 255;

} // namespace

std::uint32_t archiveKey(const std::string& folderText) {
    std::uint32_t acc = 0;
    for (std::uint32_t pass = 1; pass <= kPasses; ++pass) {
        for (const char ch : folderText) {
            std::uint32_t b = static_cast<unsigned char>(ch);
            if (b >= 'A' && b <= 'Z') b += 'a' - 'A';   // no locale: only A to Z
            if (b == '/') b = '\\';                     // as Windows reads a path
            // Unsigned sums wrap modulo 2^32, so long texts cannot overflow. For "a" (97), pass 1
            // adds 397215 ^ 255 = 397152.
            acc += (b * kByteFactor) ^ (pass * kPassFactor);
        }
    }
    return acc;
}

std::string archivePathFor(const std::string& folderText) {
    char key[9];
    // Nine bytes hold eight digits and the terminator, and %08X zero-pads so every key is eight
    // characters.
    std::snprintf(key, sizeof key, "%08X", static_cast<unsigned>(archiveKey(folderText)));
    return kArchivePrefix + std::string(key) + kArchiveExtension;
}

} // namespace vantrim
