#pragma once
// Putting a backed-up folder back from the backup archive of the folder-box text.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/backup/ordered_work.h"
#include "engine/host.h"
#include "engine/install_state.h"
#include "engine/shell/volume_space.h"

namespace vantrim {

// Run by "Restore backup": reads the archive's folder field and date, asks for confirmation,
// and on Yes runs the restore run, whose errors it passes on. A failure to read the archive's
// head only leaves an "ERROR: " line in the install log. Does nothing while another operation
// runs.
void restoreCommand(InstallState& state, Host& host);

// Checks the whole archive first, then (with the user's consent) erases the existing folder,
// and writes every file back with its stamp. A damaged or unsafe archive raises an error
// before anything is erased or written. A stamp that cannot be set (the no-stamp value of a
// file dated before 1980, say) leaves the file with the time it was written at and a line in
// the install log: " The date of <name> was not set: <why>". Workers check and inflate the
// records ahead of this thread, within the limits; what is written, in which order, and every
// line and message are the same whatever their number.
//
// Before the erase question it refuses, with a notice and an "ERROR: " line in the install log,
// a folder that holds a file it cannot delete (one that another program holds) and a drive
// without room for the archive's files once the erase has freed the folder's. Tests give the
// volume's figures.
using VolumeSpaceOf = std::function<std::optional<VolumeSpace>(const std::string& folder)>;
void restoreRun(InstallState& state, Host& host, const WorkLimits& limits = {},
                const VolumeSpaceOf& volumeSpace = volumeSpaceOf);

// " Restoring " + name + " - Compressed: " + C + " bytes  ->  UnCompressed: " + U + " bytes" to
// the install log, the same without its outer blanks to the status line, then lets pending
// window messages run.
void restoreProgressLine(InstallState& state, Host& host, const std::string& name, std::int64_t compressedLength,
                         std::int64_t length);

} // namespace vantrim
