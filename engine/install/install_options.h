#pragma once
// What the install asks of the system that tests set themselves: the desktop, the free space
// of a volume, the reading of the package, the installer's own signer, and the putting in place
// of the backup archive.
#include <functional>
#include <optional>
#include <string>

#include "engine/backup/replacing_file.h"
#include "engine/install/cabinet_pass.h"
#include "engine/shell/own_signature.h"
#include "engine/shell/volume_space.h"

namespace vantrim {

struct InstallOptions {
    // Where the desktop shortcut goes: the desktop's folder, or empty when there is none.
    // Tests point it elsewhere, so that they never write to a real desktop.
    std::function<std::string()> desktopFolder;
    // The free space of the volume that holds a folder; nothing when the system cannot tell.
    // Tests set the figure; the system's figure otherwise.
    std::function<std::optional<VolumeSpace>(const std::string& folder)> volumeSpace = volumeSpaceOf;
    // What the readers of the package read through; empty: the held package itself.
    HeldPackage::ReaderWrap packageReader = {};
    // The certificate that signed the installer, whose publisher must have signed the package
    // too; nothing for an unsigned installer. The running program's, fixed when it started;
    // tests name a signed program of their own.
    std::function<std::optional<signing::Certificate>()> installerSigner = ownSigner;
    // The steps that put the new backup archive in place; tests make them fail.
    ReplaceSteps* archiveSteps = &systemReplaceSteps();
};

InstallOptions defaultInstallOptions();

} // namespace vantrim
