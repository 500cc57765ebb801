#pragma once
// The install run: puts a package onto the disk. A first pass decodes the cabinet and walks
// all of it, checking the package and the free space, before the removal list's obsolete files
// are deleted; a second pass decodes it again and writes every entry by its action as its bytes
// come (asking the user where the action says so), gives each file its stamp, paces the work,
// and puts a shortcut to the main program on the desktop. The cabinet is never held whole in
// memory. Every step goes to the install log.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/host.h"
#include "engine/install/cabinet_pass.h"
#include "engine/install_state.h"
#include "engine/shell/volume_space.h"

namespace vantrim {

struct InstallOptions {
    // Where the desktop shortcut goes: the desktop's folder, or empty when there is none.
    // Tests point it elsewhere, so that they never write to a real desktop.
    std::function<std::string()> desktopFolder;
    // The free space of the volume that holds a folder; nothing when the system cannot tell.
    // Tests set the figure; the system's figure otherwise.
    std::function<std::optional<VolumeSpace>(const std::string& folder)> volumeSpace = volumeSpaceOf;
};

InstallOptions defaultInstallOptions();

// True when the run reached its end; false when an error was caught, shown and logged.
// Errors that carry no message pass to the caller. With a package that checkPackage has
// checked, the run goes on from there and does not read the cabinet a third time.
bool installRun(const std::string& packagePath, InstallState& state, Host& host,
                const InstallOptions& options = defaultInstallOptions(), CheckedPackage* checked = nullptr);

// The run's first pass alone, before anything is deleted or written: the package opened and
// held, the cabinet decoded and walked to its end, every path it names checked. Nothing when
// the run would fail there; the error has then been shown and logged as the run does.
std::unique_ptr<CheckedPackage> checkPackage(const std::string& packagePath, InstallState& state, Host& host,
                                             const InstallOptions& options);

} // namespace vantrim
