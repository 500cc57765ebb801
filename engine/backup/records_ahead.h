#pragma once
// The records of a backup archive, read ahead of the restore that writes them: workers
// inflate the data of the next records while the restore writes the current one.
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>

#include "engine/backup/buffer_shelf.h"
#include "engine/backup/ordered_work.h"
#include "formats/backup_archive.h"
#include "formats/memory_stream.h"
#include "formats/offset_reader.h"

namespace vantrim {

struct AheadRecord {
    BackupRecordHeader header;
    // The record's Deflate stream, at its start (none for an empty file).
    std::unique_ptr<MemoryStream> compressed;
    // The restored bytes when a worker inflated them; none for a record too large to be held
    // in memory or one whose data would not inflate: the restore inflates those itself, as
    // it would on one thread, with the same outcome.
    std::unique_ptr<MemoryStream> inflated;
};

class RecordsAhead {
public:
    // Reads from the archive's position; from an archive that reads at offsets, the workers
    // read the records' data themselves. The compressed data read ahead and the restored bytes
    // waiting to be written stay near the budget; a record whose restored bytes exceed
    // 1/16 of it is left to the restore.
    RecordsAhead(Stream& archive, const WorkLimits& limits);

    // The next record in archive order; false at the end. A record that could not be read
    // raises its read error when its turn comes, after every record before it. The memory of
    // the record that the call replaces is used again for the records after it.
    bool next(AheadRecord& record);

private:
    // What a worker did with a record's data.
    struct Inflated {
        std::unique_ptr<MemoryStream> bytes;   // none: left to the restore
        bool unread = false;                   // the data could not be read
    };
    struct Pending {
        AheadRecord record;
        std::exception_ptr readError;
        bool inflating = false;
        std::int64_t held = 0;
    };

    void readAhead();

    Stream& archive_;
    std::optional<OffsetReader> reader_;   // the walk, when the workers read the data
    std::int64_t budget_;
    std::int64_t inMemoryLimit_;
    std::size_t ahead_;
    std::int64_t held_ = 0;
    bool readFailed_ = false;
    BufferShelf shelf_;
    // A record's data is held here until its result is taken: the workers, declared last, are
    // joined before it goes, on every path out of the restore.
    std::deque<Pending> pending_;
    OrderedWork<Inflated> work_;
};

} // namespace vantrim
