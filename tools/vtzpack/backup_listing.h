#pragma once
// What a backup archive holds, as a table for people and as JSON for programs, so that support
// staff can inspect a backup. Texts are shown as UTF-8, read from the archive's Windows-1252
// bytes.
#include <string>

#include "formats/backup_archive.h"

namespace vantrim::vtzpack {

std::string backupListingTable(const BackupArchive& archive);
// {"folder", "records": [{"name", "stamp", "compressed", "size", "sha256"}]}
std::string backupListingJson(const BackupArchive& archive);

} // namespace vantrim::vtzpack
