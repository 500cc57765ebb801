#pragma once
// The install and the restore refuse a drive's root or a system folder (protected_folders.h)
// before they change anything, with a notice that names the folder and offers a folder of the
// product's own below it.
#include <string>

#include "engine/host.h"
#include "engine/install_state.h"

namespace vantrim {

// Every refusal of the install folder, in order: a text that cannot name a folder by itself
// (folder_text.h), a protected folder (below), a drive or share that is not there. True, after
// the notice, when the install command is to end; for a text, the install log then holds the
// notice as its one " ERROR: " line. Nothing is made.
bool refuseInstallFolder(InstallState& state, Host& host, const std::string& folder);

// The same for the folder of a backup (its notice begins "The backup made for "<folder>"
// cannot be restored. ", and the log's line "ERROR: "): the restore then neither asks, nor
// erases, nor writes.
bool refuseRestoreFolder(InstallState& state, Host& host, const std::string& folder);

// True, after the notice, when the install folder is protected: the install command then ends.
bool refuseProtectedInstallFolder(const InstallState& state, Host& host, const std::string& folder);

// True, after the notice, when the folder of a backup is protected: the restore then neither
// asks, nor erases, nor writes anything.
bool refuseProtectedRestoreFolder(const InstallState& state, Host& host, const std::string& folder);

} // namespace vantrim
