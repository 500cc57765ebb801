/*
 * Records one install step in the state's log and on the status line, then lets pending window
 * messages run.
 */
#include "engine/install/step_log.h"

namespace vantrim {

namespace {
constexpr const char* kStatusPrefix = "Installing -";
}

void logStep(InstallState& state, Host& host, const std::string& line) {
    state.log.push_back(line);
    host.status(kStatusPrefix + line);
    host.pumpMessages();
}

} // namespace vantrim
