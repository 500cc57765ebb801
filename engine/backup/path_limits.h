#pragma once
// How long a path may be for the 8-bit file functions that the backup and the restore use:
// MAX_PATH (260) characters with the closing zero for a file, 12 fewer for a folder that is
// created. A longer path cannot be listed, opened or made by them.
#include <cstddef>

namespace vantrim {

inline constexpr std::size_t kLongestFilePath = 259;
inline constexpr std::size_t kLongestFolderPath = 247;

} // namespace vantrim
