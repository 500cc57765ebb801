#pragma once
#include <functional>
#include <string>

#include "engine/install_state.h"

namespace vantrim {

// Deletes the folder with everything below it through the shell, for good (not to the recycle
// bin) and without asking; the shell may still show its own error messages. True only when the
// shell reports success; false for a partial deletion (what went stays gone), a missing folder
// and a path longer than 259 characters or holding a zero byte. Never raises: an error is
// logged to the install log as "ERROR: " + its message and gives false.
bool eraseFolderTree(InstallState& state, const std::string& path);

// The promise of eraseFolderTree never to raise, for any erase step: an error raised by the step
// is logged as "ERROR: " + its message and gives false.
bool eraseLoggingErrors(InstallState& state, const std::function<bool()>& erase);

} // namespace vantrim
