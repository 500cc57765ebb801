#pragma once
// The install run: puts a package onto the disk. A first pass decodes the cabinet and walks
// all of it, checking the package and the free space, before the removal list's obsolete files
// are deleted; a second pass decodes it again and writes every entry by its action as its bytes
// come (asking the user where the action says so), gives each file its stamp, paces the work,
// and puts a shortcut to the main program on the desktop. The cabinet is never held whole in
// memory. Every step goes to the install log.
#include <memory>
#include <string>

#include "engine/host.h"
#include "engine/install/cabinet_pass.h"
#include "engine/install/install_options.h"
#include "engine/install_state.h"

namespace vantrim {

// True when the run reached its end; false when an error was caught, shown and logged.
// Errors that carry no message pass to the caller. Without a checked package, the run begins
// with the check of install_check.h; with one that checkInstallReporting has passed, it goes
// on from there and does not read the cabinet a third time.
bool installRun(const std::string& packagePath, InstallState& state, Host& host,
                const InstallOptions& options = defaultInstallOptions(), CheckedPackage* checked = nullptr);

// The check of install_check.h alone, before anything is deleted or written, the backup
// included; with a backup, the room for its archive is counted too. Nothing when the install
// would fail there; the error has then been shown and logged as the run does.
std::unique_ptr<CheckedPackage> checkInstallReporting(const std::string& packagePath, InstallState& state, Host& host,
                                                      const InstallOptions& options, bool withBackup);

} // namespace vantrim
