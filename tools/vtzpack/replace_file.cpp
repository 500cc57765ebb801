/*
 * Moves the file with a single system call, MoveFileExA with MOVEFILE_REPLACE_EXISTING on Windows
 * and rename elsewhere, and on failure throws an Error naming the destination with the system's
 * error code or message.
 */
#include "tools/vtzpack/replace_file.h"

#include "formats/error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace vantrim::vtzpack {

void moveFileOver(const std::string& from, const std::string& to) {
#ifdef _WIN32
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
    throw Error("cannot replace " + to + " (error " + std::to_string(GetLastError()) + ")");
#else
    if (std::rename(from.c_str(), to.c_str()) == 0) return;
    throw Error("cannot replace " + to + ": " + std::strerror(errno));
#endif
}

} // namespace vantrim::vtzpack
