#pragma once
// The room that an install takes on its volume, added up entry by entry during the pre-pass so
// that a disk too full for the package is found before anything is deleted or written.
//
// Every entry is counted in whole clusters, by what its action can write:
//   0  (overwrite)        the growth over a file that is there, else the whole size;
//   1  (keep as ".bak")   the whole size: the old file stays beside the new one;
//   2  (keep existing)    nothing when a file is there, else the whole size;
//   3  (ask)              the whole size: the user may keep the old file as ".bak";
//   4 to 255 and entries without data: nothing.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/shell/volume_space.h"
#include "formats/package.h"

namespace vantrim {

class SpaceNeed {
public:
    SpaceNeed(std::string installFolder, std::uint64_t clusterSize);

    void add(const EntryHeader& entry);
    std::uint64_t bytes() const { return bytes_; }

private:
    std::uint64_t rounded(std::uint64_t size) const;

    std::string installFolder_;
    std::uint64_t clusterSize_;
    std::uint64_t bytes_ = 0;
    std::unordered_map<std::string, bool> folders_;   // whether each folder asked for is there
};

// Raises "Not enough free space on <root> to install: the package needs <N> MB and <F> MB are
// free." when the need is more than the volume's free bytes (N rounded up, F down).
void requireRoom(const VolumeSpace& volume, std::uint64_t need);

} // namespace vantrim
