#pragma once
// The one error type of the system: an operation that fails throws it with the message
// that the user and the install log are shown.
#include <stdexcept>
#include <string>

namespace vantrim {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// A memory stream that cannot grow.
class OutOfMemoryError : public Error {
public:
    OutOfMemoryError() : Error("Out of memory while expanding memory stream") {}
};

inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kStreamWriteError = "Stream write error";

} // namespace vantrim
