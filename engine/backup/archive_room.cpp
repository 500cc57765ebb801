#include "engine/backup/archive_room.h"

#include "engine/backup/file_enumeration.h"
#include "formats/deflate.h"
#include "formats/error.h"

namespace vantrim {
namespace {

// A string field's count, a file stamp, a compressed size.
constexpr std::uint64_t kFieldBytes = 4;

} // namespace

std::optional<std::uint64_t> backupArchiveSizeAtMost(const std::string& folder) {
    std::uint64_t size = 0;
    bool any = false;
    try {
        enumerateFiles(folder, [&](const std::string& path, std::int64_t length) {
            any = true;
            size += 3 * kFieldBytes + path.size();
            if (length > 0) size += deflatedSizeAtMost(static_cast<std::uint64_t>(length));
        });
    } catch (const Error&) {
        return std::nullopt;
    }
    // A folder without files gets no archive.
    if (!any) return 0;
    return size + kFieldBytes + folder.size();
}

} // namespace vantrim
