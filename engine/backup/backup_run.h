#pragma once
// The backup of a folder before an install: every file below it, each deflated by itself,
// into the backup archive of the folder-box text.
#include <cstdint>
#include <string>

#include "engine/backup/ordered_work.h"
#include "engine/backup/replacing_file.h"
#include "engine/host.h"
#include "engine/install_state.h"

namespace vantrim {

// folder: the install folder after macro expansion; it becomes the archive's folder field.
// A folder without files writes nothing, and an archive that exists is kept. The new archive
// replaces the old one only once it is complete: a run that fails deletes its partial archive
// and leaves the old one as it was, then passes the error on (the closing question is asked
// only after a run that did not fail). Once an archive was begun, "Restore backup" is
// refreshed when the run ends, failed or not. A folder that cannot be listed or a name that
// the code page cannot hold fails the run before any archive is begun.
// Workers read and deflate the files ahead of the writer, within the limits; the archive, the
// lines and the messages are the same whatever their number. The steps put the complete
// archive in place (the system's own, but for tests).
void backupRun(InstallState& state, Host& host, const std::string& folder,
               ReplaceSteps& steps = systemReplaceSteps(), const WorkLimits& limits = {});

// " Compressed " + path + "  (" + KB + " KB -> " + KB + " KB)" to the install log and the
// status line, then lets pending window messages run.
void backupProgressLine(InstallState& state, Host& host, const std::string& path, std::int64_t length,
                        std::int64_t compressedLength);

} // namespace vantrim
