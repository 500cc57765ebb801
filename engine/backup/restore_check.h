#pragma once
// The checks before a restore erases its folder, in one place: nothing in the folder that the
// erase cannot delete (a file or a folder that another program holds, a program's current
// folder), not the folder that this SETUP.EXE or its package lies in, and room on the drive
// for what the archive holds. They run before the question that asks to erase, and again
// once it is answered, right before the erase, since a program may have started meanwhile.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/host.h"
#include "engine/install_state.h"
#include "engine/shell/volume_space.h"

namespace vantrim {

// What the folder holds that the erase must deal with itself: its links, which are removed,
// never followed.
struct EraseWork {
    std::vector<std::string> folderLinks, fileLinks;
};

// Nothing, after the notice and the log's line, when the erase would stop half-way, touch
// this SETUP.EXE or its package, or leave too little room; else what the erase must remove
// first. `room` is what the archive's files take, `volume` the folder's drive.
std::optional<EraseWork> checkBeforeErase(InstallState& state, Host& host, const std::string& folder,
                                          std::uint64_t room, const std::optional<VolumeSpace>& volume);

// Removes each link itself (a folder link with RemoveDirectory, a file link with DeleteFile),
// so that the erase after it cannot reach through one into what it leads to; each removal goes
// to the log. False, after the log's line, when one cannot be removed.
bool removeLinks(InstallState& state, const EraseWork& work);

} // namespace vantrim
