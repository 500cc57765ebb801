/*
 * Builds the error texts of FileStream: a fixed opening, the full path in double quotes, a full
 * stop and a space, then the system's text.
 */
#include "formats/file_stream.h"

namespace vantrim {

std::string cannotOpenMessage(const std::string& fullPath, const std::string& systemText) {
    return "Cannot open file \"" + fullPath + "\". " + systemText;
}

std::string cannotCreateMessage(const std::string& fullPath, const std::string& systemText) {
    return "Cannot create file \"" + fullPath + "\". " + systemText;
}

std::string cannotReadMessage(const std::string& fullPath, const std::string& systemText) {
    return "Cannot read file \"" + fullPath + "\". " + systemText;
}

} // namespace vantrim
