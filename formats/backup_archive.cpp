#include "formats/backup_archive.h"

#include "formats/deflate.h"
#include "formats/error.h"
#include "formats/fields.h"

namespace vantrim {

void writeBackupRecordHeader(Stream& archive, const BackupRecordHeader& header) {
    writeString(archive, header.name);
    writeU32(archive, header.stamp);
    writeU32(archive, header.compressedSize);
}

BackupRecordHeader readBackupRecordHeader(Stream& archive) {
    BackupRecordHeader header;
    header.name = readString(archive);
    header.stamp = readU32(archive);
    header.compressedSize = readU32(archive);
    return header;
}

void readBackupRecordData(Stream& archive, std::uint32_t compressedSize, MemoryStream& buffer) {
    buffer.truncate();
    if (compressedSize > 0) copyRawBytes(buffer, archive, compressedSize);   // 0 would copy everything
    buffer.seek(0);
}

void walkBackupRecords(Stream& archive, BackupRecordSink& sink) {
    MemoryStream buffer;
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
                readBackupRecordData(archive, header.compressedSize, buffer);
                inflateWholeStream(buffer, out);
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
