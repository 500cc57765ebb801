#include "tools/vtzpack/backup_listing.h"

#include <cstdio>

#include "tools/vtzpack/listing.h"
#include "tools/vtzpack/sha256.h"
#include "tools/vtzpack/windows1252.h"

namespace vantrim::vtzpack {
namespace {

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

} // namespace

std::string backupListingJson(const BackupArchive& a) {
    std::string out = "{\"folder\": " + jsonString(a.folder) + ", \"records\": [";
    for (std::size_t i = 0; i < a.records.size(); ++i) {
        const BackupRecord& r = a.records[i];
        out += (i ? ", " : "") + std::string("{\"name\": ") + jsonString(r.name) +
               ", \"stamp\": " + std::to_string(r.stamp) + ", \"compressed\": " + std::to_string(r.compressedSize) +
               ", \"size\": " + std::to_string(r.data.size()) + ", \"sha256\": \"" + sha256Hex(r.data) + "\"}";
    }
    return out + "]}\n";
}

std::string backupListingTable(const BackupArchive& a) {
    std::string out = "Folder:    " + utf8FromWindows1252(a.folder) + "\n\n" + std::to_string(a.records.size()) +
                      (a.records.size() == 1 ? " record" : " records") + "\n";
    if (a.records.empty()) return out;
    out += padded("Stamp", 10) + "  " + padded("Compressed", 10) + "  " + padded("Size", 10) + "  " +
           padded("SHA-256", 64) + "  Name\n";
    for (const BackupRecord& r : a.records) {
        char stamp[16];
        std::snprintf(stamp, sizeof stamp, "0x%08X", static_cast<unsigned>(r.stamp));
        out += padded(stamp, 10) + "  " + padded(std::to_string(r.compressedSize), 10) + "  " +
               padded(std::to_string(r.data.size()), 10) + "  " + sha256Hex(r.data) + "  " +
               utf8FromWindows1252(r.name) + "\n";
    }
    return out;
}

} // namespace vantrim::vtzpack
