#pragma once
// The checks before a restore erases its folder, in one place: nothing in the folder that the
// erase cannot delete (a file or a folder that another program holds, a program's current
// folder), no link, not the folder that this SETUP.EXE or its package lies in, and room on the drive
// for what the archive holds. They run before the question that asks to erase, and again
// once it is answered, right before the erase, since a program may have started meanwhile.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/host.h"
#include "engine/install_state.h"
#include "engine/shell/volume_space.h"

namespace vantrim {

// True when the erase may go ahead; false, after the notice and the log's line, when it would
// stop half-way, reach through a link in the folder into what the link leads to (a link is
// neither followed nor lost: the person moves it out first), touch this SETUP.EXE or its
// package, or leave too little room. `room` is what the archive's files take, `volume` the
// folder's drive.
bool checkBeforeErase(InstallState& state, Host& host, const std::string& folder, std::uint64_t room,
                      const std::optional<VolumeSpace>& volume);

} // namespace vantrim
