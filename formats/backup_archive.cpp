#include "formats/backup_archive.h"

#include <algorithm>

#include "formats/deflate.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "formats/stretch_stream.h"

namespace vantrim {

void writeBackupRecordHeader(Stream& archive, const BackupRecordHeader& header) {
    // The fields in one write: a file on Windows takes each write as a call to the system.
    MemoryStream fields;
    fields.reserve(static_cast<std::int64_t>(header.name.size()) + 12);
    writeString(fields, header.name);
    writeU32(fields, header.stamp);
    writeU32(fields, header.compressedSize);
    writeWholeStream(archive, fields);
}

BackupRecordHeader readBackupRecordHeader(Stream& archive) {
    BackupRecordHeader header;
    header.name = readString(archive);
    header.stamp = readU32(archive);
    header.compressedSize = readU32(archive);
    return header;
}

namespace {

constexpr std::size_t kPieceAtOffset = std::size_t{64} << 10;

// Fills the buffer (emptied first) with n bytes that read() gives, straight into its memory in
// as few reads as its blocks allow, and rewinds it.
template <typename Read>
void fillRecordData(MemoryStream& buffer, std::uint32_t n, Read read) {
    buffer.reserve(n);
    for (std::int64_t left = n; left > 0;) {
        const auto room = buffer.writable(static_cast<std::size_t>(left));
        const std::size_t got = read(room.data(), room.size());
        if (got == 0) throw Error(kStreamReadError);
        buffer.committed(got);
        left -= static_cast<std::int64_t>(got);
    }
    buffer.seek(0);
}

} // namespace

void readBackupRecordData(Stream& archive, std::uint32_t compressedSize, MemoryStream& buffer) {
    buffer.truncate();
    // A count past the archive's end takes no memory: the read fails as a cut archive's does.
    if (compressedSize > archive.remaining()) {
        skipBytes(archive, archive.remaining());
        throw Error(kStreamReadError);
    }
    fillRecordData(buffer, compressedSize, [&](void* to, std::size_t n) { return archive.read(to, n); });
}

void readBackupRecordDataAt(const Stream& archive, std::int64_t offset, std::uint32_t compressedSize,
                            MemoryStream& buffer) {
    buffer.truncate();
    if (compressedSize > archive.size() - offset) throw Error(kStreamReadError);
    // In pieces, so that other threads reading the same archive wait for one piece at most.
    fillRecordData(buffer, compressedSize, [&](void* to, std::size_t n) {
        const std::size_t got = archive.readAt(offset, to, std::min(n, kPieceAtOffset));
        offset += static_cast<std::int64_t>(got);
        return got;
    });
}

void walkBackupRecords(Stream& archive, BackupRecordSink& sink) {
    for (int index = 1; archive.position() < archive.size(); ++index) {
        BackupRecordHeader header;
        const std::string where = "record " + std::to_string(index);
        try {
            header = readBackupRecordHeader(archive);
        } catch (const Error& e) {
            throw Error(where + ": " + e.message());
        }
        try {
            Stream& out = sink.begin(header);
            const std::int64_t start = out.position();
            if (header.compressedSize > 0) {
                // A count past the archive's end fails as a cut archive's does, before any decoding.
                if (header.compressedSize > archive.remaining()) {
                    skipBytes(archive, archive.remaining());
                    throw Error(kStreamReadError);
                }
                // Decoded straight from the archive, however large the record: only the decoder's
                // buffers are held. The next record starts N bytes on, wherever the stream ended.
                const std::int64_t next = archive.position() + header.compressedSize;
                StretchStream data(archive, header.compressedSize);
                inflateWholeStream(data, out);
                archive.seek(next);
            }
            sink.end(header, out.position() - start);
        } catch (const Error& e) {
            throw Error(where + " (" + header.name + "): " + e.message());
        }
    }
}

void writeBackupArchive(Stream& destination, const BackupArchive& archive) {
    writeString(destination, archive.folder);
    MemoryStream compressed;
    for (const BackupRecord& record : archive.records) {
        compressed.truncate();
        if (!record.data.empty()) {
            MemoryStream content(record.data);
            deflateWholeStream(content, compressed);
        }
        writeBackupRecordHeader(destination, {record.name, record.stamp, static_cast<std::uint32_t>(compressed.size())});
        writeWholeStream(destination, compressed);
    }
}

namespace {

class CollectingSink final : public BackupRecordSink {
public:
    explicit CollectingSink(BackupArchive& archive) : archive_(archive) {}
    Stream& begin(const BackupRecordHeader&) override {
        content_.clear();
        return content_;
    }
    void end(const BackupRecordHeader& header, std::int64_t) override {
        archive_.records.push_back({header.name, header.stamp, header.compressedSize, content_.bytes()});
    }

private:
    BackupArchive& archive_;
    MemoryStream content_;
};

} // namespace

BackupArchive readBackupArchive(Stream& source) {
    BackupArchive archive;
    try {
        archive.folder = readString(source);
    } catch (const Error& e) {
        throw Error("folder field: " + e.message());
    }
    CollectingSink sink(archive);
    walkBackupRecords(source, sink);
    return archive;
}

} // namespace vantrim
