#pragma once
// The room that a backup archive can take, known before it is written.
#include <cstdint>
#include <optional>
#include <string>

namespace vantrim {

// The most bytes that the backup of the folder can write to its archive: each file's record
// with its data deflated at its worst (data that does not compress). Nothing when the folder
// cannot be walked: the backup itself then fails with the reason, before it writes anything.
std::optional<std::uint64_t> backupArchiveSizeAtMost(const std::string& folder);

} // namespace vantrim
