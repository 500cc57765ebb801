// The check of a whole backup archive before the restore erases anything, with workers that
// decode the records: every damaged or unsafe archive is refused with the error of its first
// wrong record, whatever the number of workers and the memory budget. Builds on every host
// (scripts/tsan.sh runs it under ThreadSanitizer).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/backup/backup_check.h"
#include "formats/deflate.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "formats/file_stream.h"
#include "formats/memory_stream.h"
#include "formats/tests/temp_folder.h"

namespace vantrim::testing {
namespace {

constexpr const char* kFolder = "C:\\Data";
constexpr int kRecords = 60;

// What is wrong with one record of the archive.
enum class Damage { Data, CutData, ShortStream, Name, CutName };

// The content of record i: text of a few bytes to about 200 KB; every seventh is empty.
std::string contentOf(int i) {
    if (i % 7 == 3) return {};
    std::string text;
    for (int line = 0; line < 1 + (i * i * 37) % 9000; ++line) text += "bay " + std::to_string(line * i) + " row\r\n";
    return text;
}

// An archive after its folder field: records r1.txt to r60.txt in folders of their own, with
// the damage done to the records named; the archive ends after a cut.
std::string recordsWith(const std::map<int, Damage>& damage) {
    MemoryStream out;
    for (int i = 1; i <= kRecords; ++i) {
        const auto wrong = damage.find(i);
        const auto is = [&](Damage d) { return wrong != damage.end() && wrong->second == d; };
        const std::string name = std::string(kFolder) + (is(Damage::Name) ? "\\..\\r.txt" : "\\d" + std::to_string(i % 5) +
                                                                                             "\\r" + std::to_string(i) + ".txt");
        if (is(Damage::CutName)) {
            writeU32(out, static_cast<std::uint32_t>(name.size()));
            out.writeExact(name.data(), name.size() / 2);
            break;
        }
        MemoryStream packed;
        const std::string content = contentOf(i);
        if (!content.empty()) {
            MemoryStream source(content);
            deflateWholeStream(source, packed);
        }
        std::string data = packed.text();
        if (is(Damage::Data)) data = "\xFF\xFF\xFF";
        if (is(Damage::ShortStream)) data = data.substr(0, data.size() / 2);
        writeString(out, name);
        writeU32(out, 0x52A3'6000u + static_cast<std::uint32_t>(i));
        writeU32(out, static_cast<std::uint32_t>(data.size()));
        if (is(Damage::CutData)) {
            out.writeExact(data.data(), data.size() / 2);
            break;
        }
        out.writeExact(data.data(), data.size());
    }
    return out.text();
}

// A stream that reads only in order, as a source that cannot read at offsets: the check's own
// thread then reads the records' data.
class InOrderOnly final : public Stream {
public:
    explicit InOrderOnly(Stream& source) : source_(source) {}
    std::size_t read(void* buffer, std::size_t n) override { return source_.read(buffer, n); }
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::int64_t position() const override { return source_.position(); }
    void seek(std::int64_t position) override { source_.seek(position); }
    std::int64_t size() const override { return source_.size(); }

private:
    Stream& source_;
};

// Where the archive is read from: memory and a file, whose data the workers read at offsets,
// or a stream read only in order.
enum class Source { Memory, File, InOrder };

std::string checkError(const std::string& records, const WorkLimits& limits, Source source) {
    std::optional<testing::TempFolder> folder;
    MemoryStream inMemory(records);
    std::unique_ptr<Stream> archive;
    if (source == Source::File) {
        folder.emplace();
        archive = std::make_unique<FileStream>(folder->write("archive.vtb", records), OpenMode::Read);
    } else if (source == Source::InOrder) {
        archive = std::make_unique<InOrderOnly>(inMemory);
    }
    Stream& read = archive ? *archive : inMemory;
    try {
        checkBackupArchive(read, kFolder, limits);
    } catch (const Error& e) {
        return e.message();
    }
    return read.position() == read.size() ? "(passed, at the end)" : "(passed, short of the end)";
}

TEST(BackupCheck, RefusesTheFirstWrongRecordWhateverTheWorkers) {
    const std::string refused = "The backup archive cannot be restored: ";
    const std::string invalidBlock = "Compressed stream is possibly corrupted (invalid block type)";
    const struct {
        const char* what;
        std::map<int, Damage> damage;
        std::string error;
    } cases[] = {
        {"nothing wrong", {}, "(passed, at the end)"},
        {"damaged data in the first record", {{1, Damage::Data}},
         refused + "record 1 (C:\\Data\\d1\\r1.txt): " + invalidBlock},
        {"damaged data in the last record", {{60, Damage::Data}},
         refused + "record 60 (C:\\Data\\d0\\r60.txt): " + invalidBlock},
        {"damaged data twice", {{12, Damage::Data}, {41, Damage::Data}},
         refused + "record 12 (C:\\Data\\d2\\r12.txt): " + invalidBlock},
        {"a stream that stops short", {{30, Damage::ShortStream}},
         refused + "record 30 (C:\\Data\\d0\\r30.txt): Compressed stream is possibly corrupted (unexpected end of compressed data)"},
        {"damaged data, then a way up", {{20, Damage::Data}, {21, Damage::Name}},
         refused + "record 20 (C:\\Data\\d0\\r20.txt): " + invalidBlock},
        {"a way up, then damaged data", {{21, Damage::Name}, {22, Damage::Data}},
         refused + "record 21 (C:\\Data\\..\\r.txt): the name leads outside the folder \"C:\\Data\" (a \"..\" folder)"},
        {"damaged data, then the archive cut in a record's data", {{44, Damage::Data}, {45, Damage::CutData}},
         refused + "record 44 (C:\\Data\\d4\\r44.txt): " + invalidBlock},
        {"damaged data, then the archive cut in a name", {{58, Damage::Data}, {59, Damage::CutName}},
         refused + "record 58 (C:\\Data\\d3\\r58.txt): " + invalidBlock},
        {"the archive cut in the last record's data", {{60, Damage::CutData}},
         refused + "record 60 (C:\\Data\\d0\\r60.txt): Stream read error"},
        {"the archive cut in a name", {{33, Damage::CutName}}, refused + "record 33: Stream read error"},
    };
    const WorkLimits limits[] = {
        {1, std::int64_t{64} << 20},   // one worker
        {2, std::int64_t{64} << 20},   // two
        {4, std::int64_t{64} << 10},   // four, with the larger records above the budget
        {8, 1},                        // eight, every record alone
    };
    const std::pair<Source, const char*> sources[] = {
        {Source::Memory, "in memory"}, {Source::File, "in a file"}, {Source::InOrder, "read in order only"}};
    for (const auto& [source, from] : sources) {
        for (const auto& l : limits) {
            SCOPED_TRACE(std::string(from) + ", " + std::to_string(l.threads) + " workers, budget " + std::to_string(l.budget));
            for (const auto& c : cases) {
                SCOPED_TRACE(c.what);
                EXPECT_EQ(checkError(recordsWith(c.damage), l, source), c.error);
            }
        }
    }
}

} // namespace
} // namespace vantrim::testing
