#pragma once
// The install command, run by "Install": checks the system and the package, fixes the install
// folder, and runs the install, reporting the outcome to the user with the log viewer.
#include <string>

#include "engine/host.h"
#include "engine/install/install_run.h"
#include "engine/install_state.h"

namespace vantrim {

// packageFolder: the folder of the installer's own executable, with its trailing backslash.
void installCommand(InstallState& state, Host& host, const std::string& packageFolder,
                    const InstallOptions& options = defaultInstallOptions());

// The archive path of the folder-box text; shows "Restore backup" exactly when that file exists.
std::string refreshArchivePath(Host& host);

} // namespace vantrim
