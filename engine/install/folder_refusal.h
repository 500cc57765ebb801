#pragma once
// The install and the restore refuse a drive's root or a system folder (protected_folders.h)
// before they change anything, with a notice that names the folder and offers a folder of the
// product's own below it.
#include <string>

#include "engine/host.h"
#include "engine/install_state.h"

namespace vantrim {

// True, after the notice and an " ERROR: " line in the install log, when the install folder's
// text cannot name a folder (folder_text.h): the install command then ends, nothing made.
bool refuseUnsoundInstallFolder(InstallState& state, Host& host, const std::string& folder);

// The same for the folder of a backup: the restore then neither asks, nor erases, nor writes.
bool refuseUnsoundRestoreFolder(InstallState& state, Host& host, const std::string& folder);

// True, after the notice, when the install folder is protected: the install command then ends.
bool refuseProtectedInstallFolder(const InstallState& state, Host& host, const std::string& folder);

// True, after the notice, when the folder of a backup is protected: the restore then neither
// asks, nor erases, nor writes anything.
bool refuseProtectedRestoreFolder(const InstallState& state, Host& host, const std::string& folder);

} // namespace vantrim
