#pragma once
// The backup archive: a string field naming the folder that was backed up, then zero or more
// file records back to back up to the end of the file. A record is the file's full name, its
// file stamp, the count N of compressed bytes, and N bytes of one raw Deflate stream of the
// file's content (nothing when N is 0). There is no signature, count or checksum.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/memory_stream.h"
#include "formats/stream.h"

namespace vantrim {

struct BackupRecordHeader {
    std::string name;
    std::uint32_t stamp = 0;
    std::uint32_t compressedSize = 0;
};

// The record's fields, in one write to the archive.
void writeBackupRecordHeader(Stream& archive, const BackupRecordHeader& header);
BackupRecordHeader readBackupRecordHeader(Stream& archive);
// Copies the record's N compressed bytes into the buffer (emptied first) and rewinds it. The
// reader moves from record to record by N alone, whatever the Deflate stream says.
void readBackupRecordData(Stream& archive, std::uint32_t compressedSize, MemoryStream& buffer);
// The same at an offset, for a worker reading an archive that reads at offsets
// (Stream::readsAt), whose position it leaves to the thread that walks the records.
void readBackupRecordDataAt(const Stream& archive, std::int64_t offset, std::uint32_t compressedSize,
                            MemoryStream& buffer);

// Where a walk over the records puts each record's content.
class BackupRecordSink {
public:
    virtual ~BackupRecordSink() = default;
    // The stream that receives the record's restored bytes.
    virtual Stream& begin(const BackupRecordHeader& header) = 0;
    // After the record's bytes, with how many there were.
    virtual void end(const BackupRecordHeader& header, std::int64_t restoredSize) {}
};

// Reads every record from the archive's position to its end, each whole before the next,
// and inflates its data into the sink straight from the archive, so that only the decoder's
// buffers are held however large a record is. An error names the record where the archive broke:
// "record 2 (c:\Data\a.txt): Stream read error".
void walkBackupRecords(Stream& archive, BackupRecordSink& sink);

// A whole archive in memory, for the tools and the tests.
struct BackupRecord {
    std::string name;
    std::uint32_t stamp = 0;
    std::uint32_t compressedSize = 0;   // as read; the writer computes its own
    std::vector<std::uint8_t> data;     // the restored content
};

struct BackupArchive {
    std::string folder;
    std::vector<BackupRecord> records;
};

// Writes the folder field and every record, deflating each record's data.
void writeBackupArchive(Stream& destination, const BackupArchive& archive);
// Reads everything, checking that each record is whole and decodes.
BackupArchive readBackupArchive(Stream& source);

} // namespace vantrim
