#pragma once
// The message of the error that a call raises, or "(no error)", so that tests compare texts.
#include <string>

#include "formats/error.h"

namespace vantrim::testing {

template <typename F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return "(no error)";
}

} // namespace vantrim::testing
