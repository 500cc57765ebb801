#pragma once
// What the main window owns and the engine is handed: the install log, the install folder and
// the install-running flag.
#include <string>

#include "engine/install_log.h"

namespace vantrim {

struct InstallState {
    InstallLog log;
    std::string installFolder;
    // The package's default install folder after macro expansion, as the window showed it: its
    // last part names the folder of the product's own that a drive or system folder is offered.
    std::string defaultFolder;
    // The folder of SETUP.EXE's package, with its last backslash, as the window found it: an
    // operation must not erase or change the package or the program that it runs in.
    std::string packageFolder;
    bool installRunning = false;
    // An install or a restore is under way: the window keeps messages running meanwhile, so
    // a second press of a button could otherwise start a run inside the run.
    bool operationRunning = false;
};

// Claims the state for one operation; false when another one holds it.
class OperationGuard {
public:
    explicit OperationGuard(InstallState& state) : state_(state), owns_(!state.operationRunning) {
        state_.operationRunning = true;
    }
    ~OperationGuard() {
        if (owns_) state_.operationRunning = false;
    }
    OperationGuard(const OperationGuard&) = delete;
    OperationGuard& operator=(const OperationGuard&) = delete;
    explicit operator bool() const { return owns_; }

private:
    InstallState& state_;
    bool owns_;
};

} // namespace vantrim
