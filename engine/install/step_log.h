#pragma once
// Writing one step of an operation to the install log.
#include <string>

#include "engine/host.h"
#include "engine/install_state.h"

namespace vantrim {

// Appends the line to the install log, shows "Installing -" + the line on the status line, and
// lets pending window messages run.
void logStep(InstallState& state, Host& host, const std::string& line);

} // namespace vantrim
