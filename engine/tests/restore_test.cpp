/*
 * Checks the restore of a backup archive into the folder it was made from: the confirmation, a
 * check of the whole archive, the erase question, the writing of files with their stamps, and the
 * refusals. RestoreTest builds a three-record archive; each test may change it, writes it with a
 * fixed date, scripts the answers in `host.questionAnswers` and compares the host's recorded
 * events and the log. The runs shown go confirmation, then the archive check with the progress
 * bar, then the erase question only where the folder exists, with checks for held files and free
 * space before anything is erased, and a refusal leaves the folder as it was. Questions and
 * notices are recorded with "question " and "notice " in front of their text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "engine/backup/backup_date.h"
#include "engine/backup/restore.h"
#include "engine/tests/backup_fixture.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "formats/tests/test_streams.h"

namespace vantrim::testing {
namespace {

using Lines = std::vector<std::string>;

class RestoreTest : public BackupFixture {
protected:
    // Three records: one with a full time of day, one 3000 bytes long two folders deep, and one
    // empty in its own folder.
    RestoreTest() {
        const std::string d = folder() + "\\";
        archive = {folder(),
                   {{d + "a.txt", stampOf(2019, 2, 3, 4, 5, 6), 0, bytesOf("alpha")},
                    {d + "sub\\deep\\b.txt", stampOf(2018, 7, 8), 0, bytesOf(std::string(3000, 'b'))},
                    {d + "e\\empty.txt", stampOf(2017, 1, 2, 3, 4, 6), 0, {}}}};
    }
    // Writes the archive and dates it 4 March 2021, midnight.
    void writeDatedArchive() const {
        writeArchive(archive);
        // The confirmation shows this stamp as the backup date: "3/4/2021", with no time because
        // it is midnight.
        ASSERT_EQ(setFileStamp(archivePath(), stampOf(2021, 3, 4)), 0);
    }
    std::string confirmation() const {
        return "question Existing backup was made for \"" + folder() +
               "\".\n\n\rThe backup was created on 3/4/2021.\n\n\rWARNING: This operation will overwrite any prior "
               "content of \"" + folder() + "\".\n\n\rAre you sure you wish to restore this archive?";
    }
    std::string eraseQuestion() const {
        return "question WARNING: Directory \"" + folder() +
               "\" already exists.\n\rDo you wish to ERASE its content, and replace it with the content of the backup?";
    }
    // Both helpers take paths relative to the folder being restored.
    std::string read(const std::string& relative) const { return TempFolder::read(folder() + "\\" + relative); }
    bool exists(const std::string& relative) const { return std::filesystem::exists(folder() + "\\" + relative); }
    // Returns the thrown message, or "(no error)" so that a restore that does not throw shows as a
    // mismatch in the comparison.
    std::string restoreError() {
        try {
            restoreCommand(state, host);
        } catch (const Error& e) {
            return e.message();
        }
        return "(no error)";
    }

    // Tests may change this before calling writeDatedArchive.
    BackupArchive archive;
};

TEST_F(RestoreTest, IntoAnAbsentFolderWritesEveryFileWithItsStamp) {
    writeDatedArchive();
    // 6 and 7 are the Windows Yes and No answers. The folder is absent, so there is no erase
    // question: the first 6 confirms and the second accepts the log, giving the "log viewer"
    // event.
    host.questionAnswers = {6, 6};
    restoreCommand(state, host);

    EXPECT_EQ(read("a.txt"), "alpha");
    EXPECT_EQ(read("sub\\deep\\b.txt"), std::string(3000, 'b'));
    EXPECT_EQ(read("e\\empty.txt"), "");
    EXPECT_EQ(getFileStamp(folder() + "\\a.txt"), stampOf(2019, 2, 3, 4, 5, 6));
    EXPECT_EQ(getFileStamp(folder() + "\\sub\\deep\\b.txt"), stampOf(2018, 7, 8));
    EXPECT_EQ(getFileStamp(folder() + "\\e\\empty.txt"), stampOf(2017, 1, 2, 3, 4, 6));

    const std::string d = folder() + "\\";
    // The empty file gets no "Restoring" line, so the log holds two lines. The five bytes of
    // "alpha" are stored in 7; b.txt's stored size is read back from the written archive rather
    // than fixed here.
    EXPECT_EQ(state.log.lines(), (Lines{" Restoring " + d + "a.txt - Compressed: 7 bytes  ->  UnCompressed: 5 bytes",
                                " Restoring " + d + "sub\\deep\\b.txt - Compressed: " +
                                    std::to_string(readArchive().records[1].compressedSize) +
                                    " bytes  ->  UnCompressed: 3000 bytes"}));
    // The bar's moves during the check before the erase are looked at by a test of their own.
    Lines events;
    // Keeps every event except progress ones.
    std::copy_if(host.events.begin(), host.events.end(), std::back_inserter(events),
                 [](const std::string& e) { return e.rfind("progress ", 0) != 0; });
    // The status text of each file is its log line without the leading space, hence substr(1).
    EXPECT_EQ(events, (Lines{"restore shown", "restore shown", confirmation(), "restore shown", "restore shown",
                                  "cursor hourglass",
                                  "status Restoring " + d + "a.txt - Compressed: 7 bytes  ->  UnCompressed: 5 bytes",
                                  "status " + state.log[1].substr(1), "cursor default",
                                  "question Restore operation completed. Do you wish to view the log generated during "
                                  "restore?",
                                  "log viewer"}));
    // The archive itself is not removed by the restore.
    EXPECT_TRUE(std::filesystem::exists(archivePath()));   // kept for another restore
}

TEST_F(RestoreTest, AnExistingFolderIsErasedOnlyOnYes) {
    for (const int answer : {6, 7}) {
        SCOPED_TRACE(answer);
        std::filesystem::remove_all(folder());
        make("a.txt", "the old and longer content");
        make("stray.txt", "stray");
        writeDatedArchive();
        host.events.clear();
        // Yes to the confirmation, the answer under test to the erase question, then No to viewing
        // the log where that question comes.
        host.questionAnswers = {6, answer, 7};
        restoreCommand(state, host);
        EXPECT_EQ(host.only("question").at(1), eraseQuestion());
        if (answer == 6) {
            EXPECT_FALSE(exists("stray.txt"));
            EXPECT_EQ(read("a.txt"), "alpha");
            // Confirmation, erase question and completion question.
            EXPECT_EQ(host.only("question").size(), 3u);
        } else {
            EXPECT_EQ(read("stray.txt"), "stray");
            // The old, longer a.txt keeps all its bytes: No leaves the folder exactly as it was,
            // and sub is never made.
            EXPECT_EQ(read("a.txt"), "the old and longer content");
            EXPECT_FALSE(exists("sub"));
            EXPECT_EQ(host.only("question").size(), 2u);
            // Even a run stopped by No ends with the cursor set back.
            EXPECT_EQ(host.events.back(), "cursor default");
        }
    }
}

// The second write must cut the file to the new length, so no tail of the longer first version
// remains.
TEST_F(RestoreTest, ARestoredFileKeepsNoBytesOfALongerOneBeforeIt) {
    // Two records of one name: the second is written over the first in place.
    archive.records = {{folder() + "\\a.txt", kStamp, 0, bytesOf("a much longer first version")},
                       {folder() + "\\a.txt", kStamp, 0, bytesOf("short")}};
    writeDatedArchive();
    host.questionAnswers = {6};
    restoreCommand(state, host);
    EXPECT_EQ(read("a.txt"), "short");
}

TEST_F(RestoreTest, ADamagedOrUnsafeArchiveTouchesNothing) {
    const std::string d = folder() + "\\";
    // Copies the base archive, appends a fourth record with the given name and one byte of
    // content, and returns the archive's bytes; messages count records from 1, so this record is
    // "record 4".
    const auto withRecord = [&](const std::string& name) {
        BackupArchive a = archive;
        a.records.push_back({name, kStamp, 0, bytesOf("x")});
        MemoryStream bytes;
        writeBackupArchive(bytes, a);
        return bytes.text();
    };
    // A sound archive, which the first three cases cut short or damage.
    std::string whole = withRecord(d + "last.txt");
    const std::string prefix = "The backup archive cannot be restored: ";
    const struct {
        const char* what;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"cut inside the last record", whole.substr(0, whole.size() - 2),
         prefix + "record 4 (" + d + "last.txt): Stream read error"},
        {"cut inside a name", whole.substr(0, whole.size() - 16), prefix + "record 4: Stream read error"},
        {"damaged Deflate data", whole.substr(0, whole.size() - 3) + "\xFF\xFF\xFF",
         prefix + "record 4 (" + d + "last.txt): Compressed stream is possibly corrupted (invalid block type)"},
        {"another folder", withRecord(dir / "Other\\x.txt"),
         prefix + "record 4 (" + (dir / "Other\\x.txt") + "): the name is not below the folder \"" + folder() + "\""},
        {"a folder that only begins alike", withRecord(folder() + "X\\x.txt"),
         prefix + "record 4 (" + folder() + "X\\x.txt): the name is not below the folder \"" + folder() + "\""},
        {"the folder itself", withRecord(d),
         prefix + "record 4 (" + d + "): the name is not below the folder \"" + folder() + "\""},
        {"a way up", withRecord(d + "sub/../../x.txt"),
         prefix + "record 4 (" + d + "sub/../../x.txt): the name leads outside the folder \"" + folder() +
             "\" (a \"..\" folder)"},
        {"a colon", withRecord(d + "a.txt:stream"),
         prefix + "record 4 (" + d + "a.txt:stream): the name leads outside the folder \"" + folder() +
             "\" (a colon)"},
        // Names that pass the rules above but that no file can have.
        {"a wildcard", withRecord(d + "what?.txt"),
         prefix + "record 4 (" + d + "what?.txt): the name holds \"?\", which no file name can hold"},
        {"a pipe", withRecord(d + "a|b.txt"),
         prefix + "record 4 (" + d + "a|b.txt): the name holds \"|\", which no file name can hold"},
        {"a forward slash", withRecord(d + "sub/x.txt"),
         prefix + "record 4 (" + d + "sub/x.txt): the name holds \"/\", which no file name can hold"},
        {"a control character", withRecord(d + "tab\t.txt"),
         prefix + "record 4 (" + d + "tab\t.txt): the name holds a control character"},
        {"no file name", withRecord(d + "sub\\"),
         prefix + "record 4 (" + d + "sub\\): the name ends with a backslash"},
        {"a path of 260 characters", withRecord(d + std::string(260 - d.size(), 'n')),
         prefix + "record 4 (" + d + std::string(260 - d.size(), 'n') +
             "): the name is longer than the system allows"},
        {"a folder of 248 characters", withRecord(d + std::string(248 - d.size(), 'f') + "\\x.txt"),
         prefix + "record 4 (" + d + std::string(248 - d.size(), 'f') +
             "\\x.txt): the name is longer than the system allows"},
        {"a file where a folder must be", withRecord(d + "SUB"),
         prefix + "record 4 (" + d + "SUB): a file and a folder of the archive have the same name"},
        {"a folder where a file was", withRecord(d + "a.txt\\x.txt"),
         prefix + "record 4 (" + d + "a.txt\\x.txt): a file and a folder of the archive have the same name"},
    };
    // Each case begins from a folder holding only keep.txt and an archive of that case's bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder());
        std::filesystem::remove_all(dir / "Other");
        make("keep.txt", "keep");
        writeArchiveBytes(c.bytes);
        host.events.clear();
        // Three Yes answers are offered, so any question after the confirmation would be answered
        // and would show in the count.
        host.questionAnswers = {6, 6, 6};
        EXPECT_EQ(restoreError(), c.error);
        EXPECT_EQ(state.log.back(), "ERROR: " + c.error);   // for the log viewer and a saved log
        // The whole archive is checked before the erase question, so a fault in the last record
        // stops the run before it.
        EXPECT_EQ(host.only("question").size(), 1u);   // the confirmation only: no erase question
        EXPECT_EQ(read("keep.txt"), "keep");
        // a.txt comes from the first record, which is sound; it is not written because the check
        // ends the run before any file is written.
        EXPECT_FALSE(exists("a.txt"));
        // A record naming another folder must not make it exist.
        EXPECT_FALSE(std::filesystem::exists(dir / "Other"));
        EXPECT_EQ(host.events.back(), "cursor default");
    }
}

TEST_F(RestoreTest, AFileWithoutAValidDateKeepsItsTimeOfWritingAndTheRestoreGoesOn) {
    // Files dated before 1980 or after 2107 are backed up with the no-stamp value.
    const std::uint32_t february30 = (41u << 25) | (2u << 21) | (30u << 16);
    const struct {
        const char* what;
        std::uint32_t stamp;
        std::string content;
    } cases[] = {{"no stamp, with content", 0xFFFFFFFF, "bravo"},
                 {"no stamp, empty", 0xFFFFFFFF, ""},
                 {"a day that does not exist", february30, "bravo"}};
    const std::string d = folder() + "\\";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder());
        make("stray.txt", "stray");
        // The record without a valid date sits between two dated ones, so the run must go on past
        // it to c.txt.
        archive.records = {{d + "a.txt", stampOf(2019, 2, 3), 0, bytesOf("alpha")},
                           {d + "b.txt", c.stamp, 0, bytesOf(c.content)},
                           {d + "c.txt", stampOf(2019, 2, 4), 0, bytesOf("charlie")}};
        writeDatedArchive();
        // Files written just before and just after the run bracket b.txt's time of writing in the
        // same stamp format.
        const std::uint32_t before = getFileStamp(dir.write("before", ""));
        host.events.clear();
        // Yes to the confirmation, Yes to erasing (stray.txt makes the folder exist), No to
        // viewing the log.
        host.questionAnswers = {6, 6, 7};

        restoreCommand(state, host);

        EXPECT_EQ(read("a.txt"), "alpha");
        EXPECT_EQ(read("b.txt"), c.content);
        EXPECT_EQ(read("c.txt"), "charlie");
        EXPECT_FALSE(exists("stray.txt"));
        EXPECT_EQ(getFileStamp(d + "a.txt"), stampOf(2019, 2, 3));
        EXPECT_EQ(getFileStamp(d + "c.txt"), stampOf(2019, 2, 4));
        const std::uint32_t written = getFileStamp(d + "b.txt");
        EXPECT_GE(written, before);
        EXPECT_LE(written, getFileStamp(dir.write("after", "")));
        const std::string dateLine = " The date of " + d + "b.txt was not set: the backup holds no valid date for it";
        EXPECT_EQ(std::ranges::count(state.log.lines(), dateLine), 1);
        // The "Restoring" lines of a.txt and c.txt plus the date line make 3; a non-empty b.txt
        // adds its own line, making 4.
        EXPECT_EQ(state.log.size(), c.content.empty() ? 3u : 4u);
        EXPECT_EQ(host.only("question").back(),
                  "question Restore operation completed. Do you wish to view the log generated during restore?");
    }
}

// The check before the erase reads the whole archive, which may take minutes: it moves the bar
// from 0 to 100 as it reads and lets window messages run meanwhile, so that the window answers.
TEST_F(RestoreTest, TheCheckMovesTheBarAndLetsMessagesRun) {
    // keep.txt makes the folder exist, so an erase question follows the check.
    make("keep.txt", "keep");
    // Two hundred records of 3000 bytes each give the check many steps to report.
    for (int i = 0; i < 200; ++i)
        archive.records.push_back({folder() + "\\many\\" + std::to_string(i) + ".txt", kStamp, 0,
                                   bytesOf(mixedBytes(3000, static_cast<unsigned>(i)))});
    writeDatedArchive();
    host.questionAnswers = {6, 7};   // restore, but keep the folder: every pump comes before the erase question
    restoreCommand(state, host);
    Lines bar;
    // Collects the progress events that come before the erase question, all of which belong to the
    // check.
    for (const std::string& e : host.events) {
        if (e == eraseQuestion()) break;
        if (e.rfind("progress ", 0) == 0) bar.push_back(e);
    }
    ASSERT_GE(bar.size(), 50u);
    // The first three events set the bar up before any move.
    EXPECT_EQ(Lines(bar.begin(), bar.begin() + 3), (Lines{"progress position 0", "progress min 0", "progress max 100"}));
    EXPECT_EQ(bar.back(), "progress position 100");
    // From the first move on, each position is strictly larger than the last: the bar never
    // repeats or goes back.
    for (std::size_t i = 4; i < bar.size(); ++i)   // "progress position " is 18 characters
        EXPECT_LT(std::stoi(bar[i - 1].substr(18)), std::stoi(bar[i].substr(18))) << bar[i];
    EXPECT_GE(host.pumps, static_cast<int>(bar.size()) - 3);   // one for each move of the bar at least
    EXPECT_EQ(host.only("question").back(), eraseQuestion());
    // No to erasing leaves the folder's file as it was.
    EXPECT_EQ(read("keep.txt"), "keep");
}

// A file that another program holds would stop the erase half-way: the run stops before it.
TEST_F(RestoreTest, AFolderThatCannotBeErasedStopsTheRun) {
    const std::string held = make("a.txt", "held");
    make("sub\\stray.txt", "stray");
    writeDatedArchive();
    // The file is shared for reading and writing but not for deleting, so the erase could not
    // remove it; it stays held through the whole run.
    const HANDLE h = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 0, nullptr);
    host.questionAnswers = {6, 6};
    restoreCommand(state, host);
    CloseHandle(h);
    const std::string refusal = "The backup is not restored: the file \"" + held +
                                "\" is in use by another program, and the restore must erase it. Nothing has been "
                                "erased. Please close that program and press \"Restore backup\" again.";
    // The refusal is shown as a notice and logged as the only line.
    EXPECT_EQ(host.only("notice"), Lines{"notice " + refusal});
    EXPECT_EQ(host.only("question"), Lines{confirmation()});   // no erase question
    EXPECT_EQ(state.log.lines(), Lines{"ERROR: " + refusal});
    // The stopped run sets the cursor back as well.
    EXPECT_EQ(host.events.back(), "cursor default");
    EXPECT_EQ(read("a.txt"), "held");
    EXPECT_EQ(read("sub\\stray.txt"), "stray");
}

// A file that another program opens after that check, while the erase question waits, is
// found by the same check once the question is answered: nothing is erased.
TEST_F(RestoreTest, AFileHeldWhileTheEraseQuestionWaitsStopsTheRunBeforeTheErase) {
    const std::string held = make("a.txt", "held");
    make("sub\\stray.txt", "stray");
    writeDatedArchive();
    // Opens the file, sharing nothing, at the moment the erase question is asked, after the first
    // held-file check has passed.
    struct HoldingHost : ScriptedHost {
        std::string path;
        HANDLE holder = INVALID_HANDLE_VALUE;
        int question(const std::string& text) override {
            if (text.rfind("WARNING: Directory ", 0) == 0)
                holder = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            return ScriptedHost::question(text);
        }
    } holding;
    // Copies the fixture host's script and records into the derived host; only its ScriptedHost
    // part is assigned.
    static_cast<ScriptedHost&>(holding) = host;
    holding.path = held;
    holding.questionAnswers = {6, 6};
    restoreCommand(state, holding);
    ASSERT_NE(holding.holder, INVALID_HANDLE_VALUE);
    CloseHandle(holding.holder);
    // Both questions are asked: this refusal comes after the erase answer and before anything is
    // erased.
    EXPECT_EQ(holding.only("question"), (Lines{confirmation(), eraseQuestion()}));
    EXPECT_EQ(holding.events.back(), "cursor default");
    EXPECT_EQ(holding.only("notice"),
              (Lines{"notice The backup is not restored: the file \"" + held +
                     "\" is in use by another program, and the restore must erase it. Nothing has been erased. Please "
                     "close that program and press \"Restore backup\" again."}));
    EXPECT_EQ(read("a.txt"), "held");
    EXPECT_EQ(read("sub\\stray.txt"), "stray");
}

// The archive holds 3 MiB; the folder 1 MiB, which the erase frees; the drive is the test's.
TEST_F(RestoreTest, ADriveWithoutRoomForTheArchiveStopsTheRunBeforeTheErase) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    const std::string d = folder() + "\\";
    // The three files come to 100 bytes less than 3 MiB, which the refusals report as 3 MB.
    archive = {folder(),
               {{d + "a.dat", kStamp, 0, bytesOf(std::string(kMiB, 'a'))},
                {d + "b.dat", kStamp, 0, bytesOf(std::string(kMiB, 'b'))},
                {d + "sub\\c.dat", kStamp, 0, bytesOf(std::string(kMiB - 100, 'c'))}}};
    // Space freed by erasing the 1 MiB folder counts: 1 MiB free plus 1 MiB freed is 2, short of
    // 3, so refused; 2 without the folder, refused; 2 plus 1, and 3 without the folder, are
    // enough.
    const struct {
        bool folderThere;
        std::uint64_t free;
        std::string refusal;   // empty: restored
    } cases[] = {
        {true, kMiB, "The backup is not restored: the files of the backup need 3 MB on T:\\, and 2 MB are free there "
                     "with \"" + folder() + "\" erased. Nothing has been erased. Free some space on T:\\ and press "
                     "\"Restore backup\" again."},
        {false, 2 * kMiB, "The backup is not restored: the files of the backup need 3 MB on T:\\, and 2 MB are free "
                          "there. Nothing has been erased. Free some space on T:\\ and press \"Restore backup\" again."},
        {true, 2 * kMiB, ""},
        {false, 3 * kMiB, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.free) + (c.folderThere ? " with the folder" : " without the folder"));
        std::filesystem::remove_all(folder());
        // old.dat is the 1 MiB the erase would free.
        if (c.folderThere) make("old.dat", std::string(kMiB, 'o'));
        writeDatedArchive();
        host.events.clear();
        state.log.clear();
        // This run asks no confirmation, as the refusals show no question at all, so 6 answers the
        // erase question where the folder exists and 7 declines the log.
        host.questionAnswers = {6, 7};
        restoreRun(state, host, {}, [&](const std::string&) {
            return std::optional<VolumeSpace>(VolumeSpace{"T:\\", c.free, 4096});
        });
        if (c.refusal.empty()) {
            EXPECT_EQ(host.only("notice"), Lines{});
            EXPECT_EQ(read("sub\\c.dat"), std::string(kMiB - 100, 'c'));
            EXPECT_FALSE(exists("old.dat"));
        } else {
            EXPECT_EQ(host.only("notice"), Lines{"notice " + c.refusal});
            EXPECT_EQ(host.only("question"), Lines{});   // not even the erase question
            EXPECT_EQ(state.log.lines(), Lines{"ERROR: " + c.refusal});
            // A refusal erases nothing: old.dat is there exactly when the case made it.
            EXPECT_EQ(exists("old.dat"), c.folderThere);
            EXPECT_FALSE(exists("a.dat"));
        }
    }
}

TEST_F(RestoreTest, TheCommandAsksNothingWithoutAFolderText) {
    state.log.clear();
    state.log.push_back("earlier");
    // Without an archive the run logs one error, and the "earlier" line is gone: the log is
    // cleared before the run.
    restoreCommand(state, host);   // no archive at all
    ASSERT_EQ(state.log.size(), 1u);
    EXPECT_EQ(state.log[0].rfind("ERROR: ", 0), 0u);
    // An archive whose folder text is empty.
    archive.folder.clear();
    writeDatedArchive();
    restoreCommand(state, host);
    // The log is cleared again and nothing is asked, noticed or logged.
    EXPECT_TRUE(state.log.empty());
    EXPECT_TRUE(host.only("question").empty());
    EXPECT_TRUE(host.only("notice").empty());
}

// A midnight stamp gives the short date alone; any other time adds the long time, in 12-hour form
// here.
TEST(BackupDate, ShortDateThenLongTimeUnlessMidnight) {
    TempFolder dir;
    const std::string path = dir.write("f", "");
    const struct {
        std::uint32_t stamp;
        const char* text;
    } cases[] = {{joinStamp({2021, 3, 4, 0, 0, 0}), "3/4/2021"}, {joinStamp({2021, 12, 24, 15, 7, 8}), "12/24/2021 3:07:08 PM"}};
    for (const auto& c : cases) {
        // The date text is read from the file's stamp, so each case sets it first.
        ASSERT_EQ(setFileStamp(path, c.stamp), 0);
        EXPECT_EQ(backupDateText(path), c.text);
    }
}

} // namespace
} // namespace vantrim::testing
