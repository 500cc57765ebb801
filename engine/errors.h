#pragma once
// Texts of the engine's failures that more than one operation uses.
#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include "formats/error.h"

namespace vantrim {

// Begins every error shown in a notice or written to the install log.
inline constexpr const char* kErrorPrefix = "ERROR: ";

// A file stamp that could not be set (a non-zero result of set file stamp) fails the
// operation with "Unable to set FileAge .. Errorcode = " and the code.
inline void requireStampSet(std::int32_t result) {
    if (result != 0) throw Error("Unable to set FileAge .. Errorcode = " + std::to_string(result));
}

// Runs the step; the engine's error when it raised one, nothing when it ran through. Memory
// that runs out outside a memory stream (std::bad_alloc) is the memory stream's out-of-memory
// error here, so that it is shown and logged like every other failure. Errors of other kinds
// pass to the caller.
template <typename Step>
std::optional<Error> failureOf(Step&& step) {
    try {
        step();
    } catch (const Error& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return OutOfMemoryError();
    }
    return std::nullopt;
}

} // namespace vantrim
