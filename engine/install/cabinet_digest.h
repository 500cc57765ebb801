#pragma once
// What a pass over the cabinet saw of its layout, so that the second pass can tell that it
// reads the cabinet that the first pass checked: the header as it was, and the number of
// entries with a CRC-32 of their fields (action, folder, name, stamp, size), in order.
#include <cstdint>

#include "formats/package.h"

namespace vantrim {

class EntryDigest {
public:
    void add(const EntryHeader& entry);
    std::uint32_t count() const { return count_; }
    bool operator==(const EntryDigest&) const = default;

private:
    std::uint32_t count_ = 0;
    std::uint32_t crc_ = 0;
};

bool sameHeader(const CabinetHeader& a, const CabinetHeader& b);

} // namespace vantrim
