/*
 * Tests writing and reading a backup archive: a folder field, then records back to back, each a
 * name field, a 32-bit stamp and a field holding the record's Deflate stream. Reading must move by
 * each record's byte count. Any cut must fail with a message naming the folder field or the
 * record. A record's data must be readable at an offset without moving the archive.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/backup_archive.h"
#include "formats/deflate.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "formats/tests/error_of.h"

namespace vantrim {
namespace {

using testing::errorOf;

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Covers data that compresses, an empty file with an all-ones stamp, and a 70000-byte run.
BackupArchive sampleArchive() {
    return {"C:\\Data",
            {{"C:\\Data\\a.txt", 0x52A76841, 0, bytesOf("hello hello hello")},
             {"C:\\Data\\sub\\empty.cfg", 0xFFFFFFFF, 0, {}},
             {"C:\\Data\\sub\\big.db", 0x52A76842, 0, bytesOf(std::string(70000, 's'))}}};
}

std::string archiveBytes(const BackupArchive& a) {
    MemoryStream out;
    writeBackupArchive(out, a);
    return out.text();
}

// Returns the reader's message, or "(no error)" when the bytes read as a whole archive.
std::string readError(const std::string& bytes) {
    MemoryStream s(bytes);
    try {
        readBackupArchive(s);
    } catch (const Error& e) {
        return e.message();
    }
    return "(no error)";
}

std::string u32(std::uint32_t v) {
    MemoryStream s;
    writeU32(s, v);
    return s.text();
}

// A field is the text's length as a u32, then the text; for example field("D") is u32(1) followed
// by "D".
std::string field(const std::string& text) { return u32(static_cast<std::uint32_t>(text.size())) + text; }

std::string deflated(const std::string& text) {
    MemoryStream in(text), out;
    deflateWholeStream(in, out);
    return out.text();
}

TEST(BackupArchive, LayoutIsFolderThenRecordsBackToBack) {
    const BackupArchive a = sampleArchive();
    // The empty record's data field is u32(0) alone, with no Deflate stream; each of the other two
    // carries a whole stream.
    const std::string expected = field("C:\\Data") +
                                 field("C:\\Data\\a.txt") + u32(0x52A76841) + field(deflated("hello hello hello")) +
                                 field("C:\\Data\\sub\\empty.cfg") + u32(0xFFFFFFFF) + u32(0) +
                                 field("C:\\Data\\sub\\big.db") + u32(0x52A76842) + field(deflated(std::string(70000, 's')));
    EXPECT_EQ(archiveBytes(a), expected);

    MemoryStream s(expected);
    const BackupArchive back = readBackupArchive(s);
    EXPECT_EQ(back.folder, a.folder);
    ASSERT_EQ(back.records.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.records[i].name, a.records[i].name);
        EXPECT_EQ(back.records[i].stamp, a.records[i].stamp);
        EXPECT_EQ(back.records[i].data, a.records[i].data);
    }
    EXPECT_EQ(back.records[1].compressedSize, 0u);
}

TEST(BackupArchive, FolderFieldAloneHoldsNoRecords) {
    MemoryStream s(field("C:\\Data"));
    const BackupArchive back = readBackupArchive(s);
    EXPECT_EQ(back.folder, "C:\\Data");
    EXPECT_TRUE(back.records.empty());
}

TEST(BackupArchive, ReaderMovesByTheCountAlone) {
    // Bytes after the end of the Deflate stream but inside N belong to the record.
    const std::string data = deflated("abc") + "junk";
    // Record one's count covers its Deflate stream plus four junk bytes, so the second record is
    // found only if the reader skips all of them.
    const std::string bytes = field("D") + field("D\\x") + u32(1) + field(data) + field("D\\y") + u32(2) + u32(0);
    MemoryStream s(bytes);
    const BackupArchive back = readBackupArchive(s);
    ASSERT_EQ(back.records.size(), 2u);
    EXPECT_EQ(back.records[0].data, bytesOf("abc"));
    EXPECT_EQ(back.records[1].name, "D\\y");
}

TEST(BackupArchive, EveryCutFailsAndNamesWhereItBroke) {
    BackupArchive a = sampleArchive();
    const std::string whole = archiveBytes(a);
    const std::size_t firstRecord = field("C:\\Data").size();
    // A cut between records leaves a whole, shorter archive.
    std::vector<std::size_t> boundaries;
    // Dropping records from the end gives each record boundary; a cut there reads as a valid,
    // shorter archive and is skipped below.
    while (!a.records.empty()) {
        a.records.pop_back();
        boundaries.push_back(archiveBytes(a).size());
    }
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {
        if (std::count(boundaries.begin(), boundaries.end(), cut)) continue;
        const std::string message = readError(whole.substr(0, cut));
        SCOPED_TRACE("cut at " + std::to_string(cut));
        // A cut inside the folder field fails naming that field; any later cut fails with a
        // message that starts with the record it broke.
        if (cut < firstRecord)
            EXPECT_EQ(message, "folder field: Stream read error");
        else
            EXPECT_EQ(message.rfind("record ", 0), 0u) << message;
    }
    // This cut lies 3 bytes into the second record's name length, so the message has the record's
    // number but no name yet.
    const std::string secondStart = whole.substr(0, firstRecord + field("C:\\Data\\a.txt").size() + 4 +
                                                        field(deflated("hello hello hello")).size() + 3);
    EXPECT_EQ(readError(secondStart), "record 2: Stream read error");
}

TEST(BackupArchive, BadDataNamesTheRecord) {
    const struct {
        const char* name;
        std::string data;
        std::string error;
    } cases[] = {
        {"not Deflate", "\xFF\xFF\xFF", "record 1 (D\\x): Compressed stream is possibly corrupted (invalid block type)"},
        {"stream cut inside N", deflated(std::string(5000, 'q') + "xyz").substr(0, 5),
         "record 1 (D\\x): Compressed stream is possibly corrupted (unexpected end of compressed data)"},
    };
    // The message gives the record's number and name, then the decoder's reason.
    for (const auto& c : cases)
        EXPECT_EQ(readError(field("D") + field("D\\x") + u32(1) + field(c.data)), c.error) << c.name;
}

// A record's data read at its offset: the bytes of the count, into a buffer emptied first, the
// archive's position untouched; a count past the end fails as a cut archive does, whatever
// its size (not with the out-of-memory error of a buffer that large).
TEST(BackupArchive, RecordDataReadAtItsOffset) {
    const std::string bytes = archiveBytes(sampleArchive());
    MemoryStream archive(bytes);
    // Skipping the folder field puts the next read at the first record's header; the position
    // after that header is where the record's data starts.
    readString(archive);
    const BackupRecordHeader first = readBackupRecordHeader(archive);
    const std::int64_t offset = archive.position();
    // A position elsewhere, checked afterwards to show that the read at the offset left it alone.
    archive.seek(3);
    MemoryStream buffer(std::string_view("left over"));
    readBackupRecordDataAt(archive, offset, first.compressedSize, buffer);
    EXPECT_EQ(buffer.text(), deflated("hello hello hello"));
    EXPECT_EQ(buffer.position(), 0);
    EXPECT_EQ(archive.position(), 3);
    const std::int64_t left = static_cast<std::int64_t>(bytes.size()) - offset;
    // left + 1 asks for one byte more than the archive holds after the offset; 0xFFFFFFF0 asks for
    // nearly 4 GiB.
    for (const std::uint32_t count : {static_cast<std::uint32_t>(left + 1), 0xFFFFFFF0u}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(errorOf([&] { readBackupRecordDataAt(archive, offset, count, buffer); }), "Stream read error");
        archive.seek(offset);
        EXPECT_EQ(errorOf([&] { readBackupRecordData(archive, count, buffer); }), "Stream read error");
        // The sequential read consumed what was there before failing, so the archive stands at its
        // end.
        EXPECT_EQ(archive.position(), static_cast<std::int64_t>(bytes.size()));
    }
}

} // namespace
} // namespace vantrim
