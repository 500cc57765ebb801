#pragma once
// Texts of the engine's failures that more than one operation uses.
#include <cstdint>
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

} // namespace vantrim
