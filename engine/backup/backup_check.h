#pragma once
// The restore erases a folder before it writes anything, so it first makes sure that the whole
// archive can be restored and stays inside its folder.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/backup/ordered_work.h"
#include "formats/stream.h"

namespace vantrim {

// Reads every record from the archive's position to its end: each record's fields must be
// there, its Deflate stream must decode (the bytes go nowhere), and its name must be the
// folder text, a backslash unless the text ends with one, then a relative path with no ".."
// component, no colon and no device name. The name must also be one that a file can have (no
// control character, none of < > " | ? * /, no closing backslash, at most 259 characters, its
// folder at most 247), and no record's file may stand where another record needs a folder.
// Raises "The backup archive cannot be restored: " + what is wrong and where; leaves the
// archive's position at its end. Workers decode the records' data, within the limits; the
// error raised is that of the first wrong record whatever their number, and none of them is
// left running when the check returns or raises.
//
// The check runs on the calling thread, which a window may need: `progress`, when given, hears
// of every record read (the archive's position and size) and is called every 20 ms while
// that thread waits for a worker, so that it can let window messages run meanwhile.
struct CheckProgress {
    std::function<void(std::int64_t position, std::int64_t size)> read;
    std::function<void()> waiting;   // returns at once; the wait goes on until the worker is done
};
// Returns the room that the restored files take, each counted in whole clusters of the size
// given (an empty file takes none).
std::uint64_t checkBackupArchive(Stream& archive, const std::string& folder, const WorkLimits& limits = {},
                                 const CheckProgress& progress = {}, std::uint64_t clusterSize = 1);

} // namespace vantrim
