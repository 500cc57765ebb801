// The backup and the restore with workers: the same archive, files, stamps, lines and errors
// as with one, whatever their number and the memory budget.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "engine/backup/backup_check.h"
#include "engine/backup/backup_run.h"
#include "engine/backup/file_enumeration.h"
#include "engine/backup/restore.h"
#include "engine/tests/backup_fixture.h"
#include "formats/deflate.h"
#include "formats/error.h"
#include "formats/fields.h"

namespace vantrim::testing {
namespace {

using Lines = std::vector<std::string>;

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The progress line of a file of the archive.
std::string compressedLine(const BackupRecord& record) {
    // Rebuilds the log line that a run writes for a record; sizes are whole kilobytes rounded
    // down, so 5000 bytes show as 4 KB.
    return " Compressed " + record.name + "  (" + std::to_string(record.data.size() / 1024) + " KB -> " +
           std::to_string(record.compressedSize / 1024) + " KB)";
}

// Each test below repeats its run under every one of these limits; 1 << 20 bytes is less than
// either large file of makeTree.
const WorkLimits kLimits[] = {
    {1, std::int64_t{64} << 20},   // one worker
    {4, std::int64_t{64} << 20},   // four workers
    {4, std::int64_t{1} << 20},    // four, with the large files above the budget
    {3, 1},                        // three, every file alone
};

std::string limitsText(const WorkLimits& l) {
    return std::to_string(l.threads) + " threads, budget " + std::to_string(l.budget);
}

class BackupThreadsTest : public BackupFixture {
protected:
    // Small files in several folders, empty ones, a large one that deflates well and one that
    // does not, each with a stamp of its own.
    void makeTree() {
        // A fixed seed, so the noise file has the same bytes in every run.
        std::mt19937 random(7);
        const auto noise = [&](std::size_t n) {
            std::string s(n, '\0');
            // Each 32-bit draw is cut to one byte.
            for (char& c : s) c = static_cast<char>(random());
            return s;
        };
        for (int i = 0; i < 40; ++i) {
            const std::string name = "f" + std::to_string(i % 4) + "\\file" + std::to_string(i) + ".txt";
            std::string text;
            for (int line = 0; line < 1 + i * 7; ++line) text += "line " + std::to_string(line * i) + "\r\n";
            expectMade(name, text, stampOf(2001 + i % 20, 1 + i % 12, 1 + i % 28, i % 24, i, 2 * (i % 30)));
        }
        for (int i = 0; i < 5; ++i) expectMade("empty" + std::to_string(i) + ".bin", "", stampOf(2010, 1, 1 + i));
        std::string words;
        while (words.size() < 3'000'000) words += "ship " + std::to_string(words.size() % 977) + " planning ";
        expectMade("large\\words.txt", words, stampOf(2022, 2, 2));
        expectMade("large\\noise.bin", noise(2'000'000), stampOf(2023, 3, 3));
        expectMade("large\\after.txt", "after the large ones", stampOf(2024, 4, 4));
    }
    void expectMade(const std::string& relative, const std::string& content, std::uint32_t stamp) {
        // make gives the file the fixture's stamp; the file's own stamp is set over it, and the
        // tree records under the full path what a restore must give back.
        const std::string path = make(relative, content);
        // ASSERT_EQ leaves only this helper on failure; the test goes on.
        ASSERT_EQ(setFileStamp(path, stamp), 0);
        tree[path] = {content, stamp};
    }
    // The files below the folder as they are now.
    std::map<std::string, std::pair<std::string, std::uint32_t>> treeNow() const {
        std::vector<std::string> paths;
        enumerateFiles(folder(), paths);
        // Keyed by path, so the comparison with the tree does not depend on the order of the walk.
        std::map<std::string, std::pair<std::string, std::uint32_t>> now;
        for (const std::string& p : paths) now[p] = {TempFolder::read(p), getFileStamp(p)};
        return now;
    }
    std::string backupError(const WorkLimits& limits) {
        try {
            // systemReplaceSteps keeps the real flush and move, so only the limits change between
            // runs.
            backupRun(state, host, folder(), systemReplaceSteps(), limits);
        } catch (const Error& e) {
            return e.message();
        }
        return "(no error)";
    }

    std::map<std::string, std::pair<std::string, std::uint32_t>> tree;
};

TEST_F(BackupThreadsTest, TheArchiveLinesAndWindowAreTheSameWhateverTheWorkers) {
    makeTree();
    std::string firstArchive;
    Lines firstLog, firstEvents;
    // The first set of limits gives the reference archive, log and events; every later set must
    // match them.
    for (const WorkLimits& limits : kLimits) {
        SCOPED_TRACE(limitsText(limits));
        removeArchive();
        state.log.clear();
        host.events.clear();
        host.questionAnswers = {7};
        backupRun(state, host, folder(), systemReplaceSteps(), limits);
        const std::string archive = archiveBytes();
        // A run over this tree writes a non-empty archive, so the empty string marks the first
        // pass.
        if (firstArchive.empty()) {
            firstArchive = archive;
            firstLog = state.log.lines();
            firstEvents = host.events;
            // What the archive holds: every file, in the order of the walk.
            std::vector<std::string> order;
            enumerateFiles(folder(), order);
            const BackupArchive read = readArchive();
            ASSERT_EQ(read.records.size(), order.size());
            for (std::size_t i = 0; i < order.size(); ++i) {
                EXPECT_EQ(read.records[i].name, order[i]);
                EXPECT_EQ(text(read.records[i].data), tree[order[i]].first);
                EXPECT_EQ(read.records[i].stamp, tree[order[i]].second);
            }
            Lines lines;
            for (const BackupRecord& r : read.records)
                if (!r.data.empty()) lines.push_back(compressedLine(r));
            EXPECT_EQ(state.log.lines(), lines);
        } else {
            // Compared with EXPECT_TRUE so a failure does not print the megabytes of both
            // archives.
            EXPECT_TRUE(archive == firstArchive) << "the archives differ";
            EXPECT_EQ(state.log.lines(), firstLog);
            EXPECT_EQ(host.events, firstEvents);
        }
    }
}

TEST_F(BackupThreadsTest, AHeldFileInTheMiddleFailsAtItsTurnWhateverTheWorkers) {
    makeTree();
    std::vector<std::string> order;
    enumerateFiles(folder(), order);
    // A non-empty file in the middle, with the large ones still to come after it.
    std::size_t heldAt = order.size() / 2;
    while (tree[order[heldAt]].first.empty()) ++heldAt;
    // Every set of limits must give the same error naming this file.
    const std::string held = order[heldAt];
    // The lines of the files before it, as a backup that went through writes them.
    backupRun(state, host, folder());
    const BackupArchive whole = readArchive();
    Lines before;
    for (std::size_t i = 0; i < heldAt; ++i)
        if (!whole.records[i].data.empty()) before.push_back(compressedLine(whole.records[i]));
    // Held without sharing through every run and closed only after the loop.
    const HANDLE h = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string firstError;
    Lines firstEvents;
    for (const WorkLimits& limits : kLimits) {
        SCOPED_TRACE(limitsText(limits));
        writeArchiveBytes("the previous archive");
        state.log.clear();
        host.events.clear();
        const std::string error = backupError(limits);
        EXPECT_EQ(error.rfind("Cannot open file \"" + held + "\". ", 0), 0u) << error;
        // Only the lines of the files before the held one appear, even with files after it still
        // to come.
        EXPECT_EQ(state.log.lines(), before);
        EXPECT_EQ(archiveBytes(), "the previous archive");
        EXPECT_FALSE(std::filesystem::exists(archivePath() + ".new"));
        EXPECT_TRUE(host.only("question").empty());
        if (firstError.empty()) {
            firstError = error;
            firstEvents = host.events;
        } else {
            EXPECT_EQ(error, firstError);
            EXPECT_EQ(host.events, firstEvents);
        }
    }
    CloseHandle(h);
}

TEST_F(BackupThreadsTest, ARestoreWritesTheSameTreeAndLinesWhateverTheWorkers) {
    makeTree();
    // One archive made with the default limits is restored under each set of limits in turn.
    backupRun(state, host, folder());
    Lines firstLog;
    for (const WorkLimits& limits : kLimits) {
        SCOPED_TRACE(limitsText(limits));
        // The folder is removed first, so the tree compared afterwards holds only what the restore
        // wrote.
        std::filesystem::remove_all(folder());
        state.log.clear();
        host.events.clear();
        host.questionAnswers = {7};
        restoreRun(state, host, limits);
        // Contents and stamps both must match what makeTree set.
        EXPECT_EQ(treeNow(), tree);
        EXPECT_EQ(host.only("question"),
                  (Lines{"question Restore operation completed. Do you wish to view the log generated during restore?"}));
        if (firstLog.empty()) {
            firstLog = state.log.lines();
            // The five empty files are restored without a line: one line for each other file.
            EXPECT_EQ(firstLog.size(), tree.size() - 5);
            EXPECT_EQ(firstLog.back().rfind(" Restoring " + folder() + "\\", 0), 0u);
        } else {
            EXPECT_EQ(state.log.lines(), firstLog);
        }
    }
}

// An archive of 30 small records, with the records of the table made wrong.
std::string archiveWith(const std::string& folder, const std::map<int, std::string>& damage) {
    // Starts with the folder field, then 30 records of name, stamp, size and deflated data; record
    // i holds 100 + 50i bytes of one letter, so record 1 is 150 bytes of 'b'.
    MemoryStream out;
    writeString(out, folder);
    for (int i = 1; i <= 30; ++i) {
        const std::string name = folder + "\\r" + std::to_string(i) + ".txt";
        MemoryStream content(std::string(100 + i * 50, static_cast<char>('a' + i % 26)));
        MemoryStream packed;
        deflateWholeStream(content, packed);
        std::string data = packed.text();
        const auto wrong = damage.find(i);
        // "data" puts three bytes that are no valid deflate stream in place of the data.
        if (wrong != damage.end() && wrong->second == "data") data = "\xFF\xFF\xFF";
        writeString(out, wrong != damage.end() && wrong->second == "name" ? folder + "\\..\\r.txt" : name);
        writeU32(out, kStamp);
        // "cut" writes the full size but only half the data, and ends the archive there.
        if (wrong != damage.end() && wrong->second == "cut") {
            writeU32(out, static_cast<std::uint32_t>(data.size()));
            const std::string part = data.substr(0, data.size() / 2);
            out.writeExact(part.data(), part.size());
            break;
        }
        writeU32(out, static_cast<std::uint32_t>(data.size()));
        out.writeExact(data.data(), data.size());
    }
    return out.text();
}

TEST_F(BackupThreadsTest, TheCheckNamesTheFirstWrongRecord) {
    const std::string f = folder();
    const std::string prefix = "The backup archive cannot be restored: ";
    const std::string badData = "Compressed stream is possibly corrupted (invalid block type)";
    const struct {
        const char* what;
        std::map<int, std::string> damage;
        std::string error;
    } cases[] = {
        {"damaged data twice", {{12, "data"}, {25, "data"}}, prefix + "record 12 (" + f + "\\r12.txt): " + badData},
        {"damaged data, then a bad name", {{5, "data"}, {20, "name"}}, prefix + "record 5 (" + f + "\\r5.txt): " + badData},
        {"a bad name, then damaged data", {{20, "name"}, {22, "data"}},
         prefix + "record 20 (" + f + "\\..\\r.txt): the name leads outside the folder \"" + f + "\" (a \"..\" folder)"},
        {"damaged data, then a cut", {{29, "data"}, {30, "cut"}}, prefix + "record 29 (" + f + "\\r29.txt): " + badData},
        {"a cut only", {{30, "cut"}}, prefix + "record 30 (" + f + "\\r30.txt): Stream read error"},
        {"nothing wrong", {}, "(no error)"},
    };
    for (const WorkLimits& limits : kLimits) {
        SCOPED_TRACE(limitsText(limits));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Each case is built once and checked twice: by the check alone, and by a restore from
            // a written archive file.
            const std::string bytes = archiveWith(f, c.damage);
            {
                MemoryStream archive(bytes);
                // The check takes the stream past the folder field, so the field is read off
                // first.
                readString(archive);
                std::string error = "(no error)";
                try {
                    checkBackupArchive(archive, f, limits);
                    // A passing check reads the archive to its end.
                    EXPECT_EQ(archive.position(), archive.size());
                } catch (const Error& e) {
                    error = e.message();
                }
                EXPECT_EQ(error, c.error);
            }
            // The restore of a damaged archive stops there, before it asks to erase the folder.
            std::filesystem::remove_all(f);
            make("keep.txt", "keep");
            writeArchiveBytes(bytes);
            host.events.clear();
            host.questionAnswers = {6};
            std::string error = "(no error)";
            try {
                restoreRun(state, host, limits);
            } catch (const Error& e) {
                error = e.message();
            }
            EXPECT_EQ(error, c.error);
            // The checks below are for damaged archives only.
            if (c.damage.empty()) continue;
            // No question asked, keep.txt kept and r1.txt unwritten: the restore stopped before
            // erasing or writing anything.
            EXPECT_TRUE(host.only("question").empty());
            EXPECT_EQ(TempFolder::read(f + "\\keep.txt"), "keep");
            EXPECT_FALSE(std::filesystem::exists(f + "\\r1.txt"));
        }
    }
}

} // namespace
} // namespace vantrim::testing
