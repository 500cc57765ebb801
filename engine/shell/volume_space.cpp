/*
 * Finds the volume under a path and the room left on it for the caller. The walk up from the path,
 * with trailing backslashes dropped, stops at the first folder that exists. volumeSpaceOf asks the
 * system for that folder's volume root and free bytes, then for its cluster size, keeping 1 when
 * that second question fails or gives zero.
 */
#include "engine/shell/volume_space.h"

#include <windows.h>

#include "engine/shell/file_system.h"
#include "engine/shell/folder_part.h"

namespace vantrim {
namespace {

std::string withoutTrailingBackslashes(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

// The path itself when it is a folder, else its nearest parent that is; empty when none is.
std::string nearestExistingFolder(const std::string& path) {
    std::string folder = withoutTrailingBackslashes(path);
    while (!folder.empty() && !folderExists(folder)) {
        const std::string parent = withoutTrailingBackslashes(folderPart(folder));
        // When the parent is the same text, the walk can climb no higher, so it ends with nothing
        // rather than loop.
        if (parent == folder) return {};
        folder = parent;
    }
    return folder;
}

} // namespace

std::optional<VolumeSpace> volumeSpaceOf(const std::string& path) {
    const std::string folder = nearestExistingFolder(path);
    if (folder.empty()) return std::nullopt;
    char root[MAX_PATH + 1] = {};
    if (!GetVolumePathNameA((folder + "\\").c_str(), root, MAX_PATH)) return std::nullopt;
    ULARGE_INTEGER freeToUser{}, total{}, totalFree{};
    if (!GetDiskFreeSpaceExA(root, &freeToUser, &total, &totalFree)) return std::nullopt;
    VolumeSpace space{root, freeToUser.QuadPart, 1};
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) &&
        sectorsPerCluster > 0 && bytesPerSector > 0)
        space.clusterSize = std::uint64_t{sectorsPerCluster} * bytesPerSector;
    return space;
}

} // namespace vantrim
