#pragma once
// The room left on the volume that holds a folder, as the system reports it to the user.
#include <cstdint>
#include <optional>
#include <string>

namespace vantrim {

struct VolumeSpace {
    std::string root;                // the volume's root folder, such as "C:\"
    std::uint64_t freeBytes = 0;     // what the user may still write (disk quotas counted)
    std::uint64_t clusterSize = 1;   // the unit in which files take their room
};

// The volume of the nearest folder of the path that exists (the path itself when it does);
// nothing when the system cannot tell, as for a network path that refuses the question.
std::optional<VolumeSpace> volumeSpaceOf(const std::string& path);

} // namespace vantrim
