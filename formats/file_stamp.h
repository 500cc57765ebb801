#pragma once
// Reading and setting a file's last-write time as a file stamp. Each operation opens and
// closes the file itself and never raises: it reports through its result.
#include <cstdint>
#include <string>

#include "formats/stamp.h"

namespace vantrim {

// 0 on success, and 0 as well when the file cannot be opened in update mode (it is then left
// as it was); otherwise the system's error code of the step that failed. Only the last-write
// time changes.
std::int32_t setFileStamp(const std::string& path, std::uint32_t stamp);

class FileStream;

// The same on a file that is open already (the install sets the stamp on the file it has just
// written, without opening it again): 0 on success, else the system's error code.
std::int32_t setFileStamp(FileStream& file, std::uint32_t stamp);

// Opens in update mode: 0 when the file cannot be opened, kNoStamp when its time cannot be
// read or has no DOS date-time (before 1980 or after 2107 in local time), else the stamp.
std::uint32_t getFileStamp(const std::string& path);

// Opens in read mode: kNoStamp when the file cannot be opened or its time cannot be read or
// converted, else the stamp.
std::uint32_t peekFileStamp(const std::string& path);
// The same on a file that is open already (the backup reads the file it takes the stamp of,
// without opening it twice): kNoStamp when its time cannot be read or converted.
std::uint32_t peekFileStamp(FileStream& file);

} // namespace vantrim
