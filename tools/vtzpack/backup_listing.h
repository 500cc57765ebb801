#pragma once
// What a backup archive holds, as a table for people and as JSON for programs, so that support
// staff can inspect a backup. Texts are shown as UTF-8, read from the archive's Windows-1252
// bytes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/backup_archive.h"
#include "tools/vtzpack/listing.h"

namespace vantrim::vtzpack {

// A record as the listing shows it: its fields, its restored size and the SHA-256 of its
// restored bytes, which are not kept.
struct ListedRecord {
    std::string name;
    std::uint32_t stamp = 0;
    std::uint32_t compressedSize = 0;
    std::uint64_t size = 0;
    std::array<char, 64> sha256{};   // lower-case hexadecimal
};

struct BackupListing {
    std::string folder;
    std::vector<ListedRecord> records;
};

// Reads the whole archive as a stream, checking every record as readBackupArchive does (the
// same errors), and keeps of each record what the listing shows.
BackupListing readBackupListing(Stream& source);
BackupListing backupListingOf(const BackupArchive& archive);

void writeBackupListingTable(const BackupListing& listing, const ListingOutput& out);
// {"folder", "records": [{"name", "stamp", "compressed", "size", "sha256"}]}
void writeBackupListingJson(const BackupListing& listing, const ListingOutput& out);

std::string backupListingTable(const BackupArchive& archive);
std::string backupListingJson(const BackupArchive& archive);

} // namespace vantrim::vtzpack
