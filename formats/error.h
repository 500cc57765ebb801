#pragma once
// The one error type of the system: an operation that fails throws it with the message
// that the user and the install log are shown.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vantrim {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    // A failure of a system call, with the system's code for it, so that a caller can tell
    // the user what to do about it (close the program that holds a file, free some space).
    Error(const std::string& message, std::uint32_t systemCode)
        : std::runtime_error(message), systemCode_(systemCode) {}
    std::string message() const { return what(); }
    // The system's error code (Win32's, or errno elsewhere); 0 when the error is not the system's.
    std::uint32_t systemCode() const { return systemCode_; }

private:
    std::uint32_t systemCode_ = 0;
};

// A memory stream that cannot grow.
class OutOfMemoryError : public Error {
public:
    OutOfMemoryError() : Error("Out of memory while expanding memory stream") {}
};

inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kStreamWriteError = "Stream write error";

} // namespace vantrim
