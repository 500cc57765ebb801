/*
 * Gives a path's leading folder with its last separator: "C:\a\b.exe" yields "C:\a\".
 */
#include "engine/shell/folder_part.h"

namespace vantrim {

std::string folderPart(const std::string& path) {
    const std::size_t last = path.find_last_of("\\:");
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

} // namespace vantrim
