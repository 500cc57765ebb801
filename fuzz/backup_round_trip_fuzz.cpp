// Whatever the backup archive reader accepts, the archive writer writes again and the reader
// reads back with the same folder and the same records (name, stamp, restored content; the
// compressed sizes are the writer's own); writing that again gives the same bytes.
#include <cstddef>
#include <cstdint>

#include "formats/backup_archive.h"
#include "formats/error.h"
#include "fuzz/fuzz_checks.h"

using namespace vantrim;
using namespace vantrim::fuzz;

namespace {

void requireSame(const BackupArchive& a, const BackupArchive& b) {
    require(a.folder == b.folder, "the folder field changed");
    require(a.records.size() == b.records.size(), "the record count changed");
    for (std::size_t i = 0; i < a.records.size(); ++i) {
        const BackupRecord& x = a.records[i];
        const BackupRecord& y = b.records[i];
        require(x.name == y.name && x.stamp == y.stamp && x.data == y.data, "record " + std::to_string(i + 1) + " changed");
    }
}

std::vector<std::uint8_t> written(const BackupArchive& archive) {
    MemoryStream out;
    writeBackupArchive(out, archive);
    return out.bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BackupArchive first;
    try {
        MemoryStream input(std::span<const std::uint8_t>(data, size));
        first = readBackupArchive(input);
    } catch (const Error&) {
        return 0;
    }
    const std::vector<std::uint8_t> bytes = written(first);
    BackupArchive second;
    try {
        MemoryStream again(bytes);
        second = readBackupArchive(again);
    } catch (const Error& e) {
        fail("the reader refused what the writer wrote: " + e.message());
    }
    requireSame(first, second);
    for (const BackupRecord& record : second.records) {
        require((record.compressedSize == 0) == record.data.empty(), "the writer stored " +
                std::to_string(record.compressedSize) + " compressed bytes for " + std::to_string(record.data.size()));
    }
    require(written(second) == bytes, "writing the same archive twice gave different bytes");
    return 0;
}
