/*
 * Adds a remedy to a failure's message, chosen by the failing step and the Windows error code: a
 * backup failure always gets one, and an install failure gets one only for a held file or a full
 * disk.
 */
#include "engine/install/failure_text.h"

#include <windows.h>

namespace vantrim {
namespace {

constexpr const char* kCloseHolder = "Close the program that uses the file and press Install again";
constexpr const char* kFreeSpace = "Free some space on the drive and press Install again";
constexpr const char* kFreeSpaceOnC = "Free some space on drive C: and press Install again";

// Both codes mean another process holds the file or a locked region of it, so closing that program
// is the remedy.
bool heldByAnother(std::uint32_t code) { return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION; }
bool diskFull(std::uint32_t code) { return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL; }

} // namespace

std::string failureText(const std::string& message, std::uint32_t systemCode, FailedStep step) {
    std::string remedy;
    if (step == FailedStep::Backup) {
        // The backup writes its archive to drive C: only.
        if (heldByAnother(systemCode))
            remedy = std::string(kCloseHolder) + ", or " + kUntickBackup + " to install without a backup.";
        else if (diskFull(systemCode))
            remedy = std::string(kFreeSpaceOnC) + ", or " + kUntickBackup + " to install without a backup.";
        else
            remedy = std::string("To install without a backup, ") + kUntickBackup + " and press Install again.";
    } else if (heldByAnother(systemCode)) {
        remedy = std::string(kCloseHolder) + ".";
    } else if (diskFull(systemCode)) {
        remedy = std::string(kFreeSpace) + ".";
    }
    if (remedy.empty()) return message;
    // The system's texts end without a full stop (see system_error.h).
    const bool closed = !message.empty() && (message.back() == '.' || message.back() == '!');
    // A message "Disk full" with ERROR_DISK_FULL on the install step becomes "Disk full. Free some
    // space on the drive and press Install again."; a message already ending in "." or "!" is
    // followed by only a space.
    return message + (closed ? " " : ". ") + remedy;
}

} // namespace vantrim
