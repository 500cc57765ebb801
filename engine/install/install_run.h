#pragma once
// The install run: puts a package onto the disk. It inflates the cabinet into memory, lets the
// removal pre-pass check the package and the free space and delete obsolete files, writes every entry by its action (asking the user
// where the action says so), gives each file its stamp, paces the work, and puts a shortcut to
// the main program on the desktop. Every step goes to the install log.
#include <functional>
#include <optional>
#include <string>

#include "engine/host.h"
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
// Errors that carry no message pass to the caller.
bool installRun(const std::string& packagePath, InstallState& state, Host& host,
                const InstallOptions& options = defaultInstallOptions());

// Reads the package as the run does before it touches anything (the cabinet inflated and walked
// to its end, every path it names checked) without deleting or writing anything. False when
// the run would fail there; the error has then been shown and logged as the run does.
bool checkPackage(const std::string& packagePath, InstallState& state, Host& host);

} // namespace vantrim
