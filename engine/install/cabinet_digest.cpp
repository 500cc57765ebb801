/*
 * Sums up a pass over the cabinet so a later pass can be compared with it. EntryDigest counts the
 * entries and chains a zlib CRC-32 over each entry's five fields, always in the same order.
 * sameHeader compares four header fields.
 */
#include "engine/install/cabinet_digest.h"

#include <zlib.h>

#include <string>

namespace vantrim {
namespace {

// zlib's crc32 continues from the crc it is given, so the calls chain into one CRC over every byte
// fed in.
std::uint32_t crcOf(std::uint32_t crc, const void* bytes, std::size_t n) {
    return static_cast<std::uint32_t>(crc32(crc, static_cast<const Bytef*>(bytes), static_cast<uInt>(n)));
}

std::uint32_t crcOf(std::uint32_t crc, std::uint32_t value) {
    // The value is fed low byte first, so the CRC does not depend on the machine's byte order.
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return crcOf(crc, bytes, sizeof bytes);
}

// With its length first, so that the same characters split otherwise between two texts differ.
std::uint32_t crcOf(std::uint32_t crc, const std::string& text) {
    return crcOf(crcOf(crc, static_cast<std::uint32_t>(text.size())), text.data(), text.size());
}

} // namespace

void EntryDigest::add(const EntryHeader& entry) {
    ++count_;
    // Changing this field order, or what each field feeds in, changes every digest. Two passes
    // then match only if both use the same order.
    crc_ = crcOf(crc_, entry.action);
    crc_ = crcOf(crc_, entry.folder);
    crc_ = crcOf(crc_, entry.name);
    crc_ = crcOf(crc_, entry.stamp);
    crc_ = crcOf(crc_, entry.size);
}

bool sameHeader(const CabinetHeader& a, const CabinetHeader& b) {
    // Only these four fields take part; any other header field may differ without being noticed.
    return a.program == b.program && a.pacing == b.pacing && a.shortcut == b.shortcut && a.entryCount == b.entryCount;
}

} // namespace vantrim
