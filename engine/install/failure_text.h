#pragma once
// What the install log says about a failure: its message, then what the user can do about it
// where there is something plain to do.
#include <cstdint>
#include <string>

namespace vantrim {

enum class FailedStep { Install, Backup };

// The remedy's words for installing without the backup, where a failure names the box.
inline constexpr const char* kUntickBackup = "untick \"Create backup of any prior installation (Recommended)\"";

// The message followed by a remedy, where the system's code (0: none) or the step has one:
// close the program that holds a file, free some space, or install without the backup.
std::string failureText(const std::string& message, std::uint32_t systemCode, FailedStep step);

} // namespace vantrim
