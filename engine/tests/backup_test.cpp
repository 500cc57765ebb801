/*
 * Tests the backup of a folder into its archive and the install that backs up first: which files
 * become records, what lines and window events a run produces, and that the failures tested leave
 * the previous archive as it was. BackupTest turns a thrown Error into its message and checks the
 * state after a failed run. WatchedSteps records the flush and the move that put the new archive
 * in place, and can fail the flush. InstallWithBackupTest builds a package that turns the folder's
 * a.txt from "old" into "new", and runs the install command on it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/backup/backup_run.h"
#include "engine/install/install_command.h"
#include "engine/tests/backup_fixture.h"
#include "formats/error.h"

namespace vantrim::testing {
namespace {

using Lines = std::vector<std::string>;

class BackupTest : public BackupFixture {
protected:
    // The message of the error that stops the backup.
    std::string backupError(ReplaceSteps& steps = systemReplaceSteps()) {
        // Runs with the given steps, so a test can watch or fail the flush; "(no error)" marks a
        // run that threw nothing.
        try {
            backupRun(state, host, folder(), steps);
        } catch (const Error& e) {
            return e.message();
        }
        return "(no error)";
    }
    // After a failed backup: the archive of the last one as it was, and no question asked.
    void expectOldArchiveKept() const {
        // "the previous archive" is what the tests write with writeArchiveBytes before the run, so
        // equal bytes mean the old archive was never touched; the last event shows the hourglass
        // was put back even on failure.
        EXPECT_EQ(archiveBytes(), "the previous archive");
        EXPECT_FALSE(std::filesystem::exists(archivePath() + ".new"));
        EXPECT_TRUE(host.only("question").empty());
        EXPECT_EQ(host.events.back(), "cursor default");
    }
};

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The system's steps that put the archive in place, each recorded (the flush with the new
// file's size at that moment); the flush can fail as on a full disk.
class WatchedSteps final : public ReplaceSteps {
public:
    Lines steps;
    bool failFlush = false;

    bool flush(FileStream& file) override {
        // The size is taken before the flush, so a size equal to the final archive's shows every
        // byte was written before the flush.
        steps.push_back("flush " + std::to_string(file.size()));
        if (!failFlush) return ReplaceSteps::flush(file);
        // The error code is set so that the caller's message can carry the system's reason, which
        // the flush test expects after its fixed start.
        SetLastError(ERROR_DISK_FULL);
        return false;
    }
    bool move(const std::string& from, const std::string& to) override {
        steps.push_back("move " + from + " -> " + to);
        return ReplaceSteps::move(from, to);
    }
};

TEST_F(BackupTest, EveryFileOfTheTreeIsKeptRecordByRecord) {
    const std::string words(5000, 'w');
    // Each round backs up the same folder, once typed without a trailing backslash and once with
    // one; the archive keeps the folder text as given.
    for (const std::string& folderText : {folder(), folder() + "\\"}) {
        SCOPED_TRACE(folderText);
        // Clears the previous round's files so both rounds start from the same tree.
        std::filesystem::remove_all(folder());
        make("a1023.txt", std::string(1023, 'a'));
        make("hidden.txt", "hidden", FILE_ATTRIBUTE_HIDDEN);
        make("system.dat", "system", FILE_ATTRIBUTE_SYSTEM);
        make("empty.bin", "");
        make("sub\\deep\\words.txt", words);
        make("sub\\next.txt", "next");
        std::filesystem::create_directories(folder() + "\\emptyFolder");
        std::filesystem::create_directories(folder() + "\\sub\\emptier");
        host.events.clear();
        state.log.clear();
        // With this answer to the closing question the run opens the log viewer, as the last three
        // events expect.
        host.questionAnswers = {6};

        backupRun(state, host, folderText);

        const BackupArchive archive = readArchive();
        EXPECT_EQ(archive.folder, folderText);
        std::vector<std::pair<std::string, std::string>> got;
        for (const BackupRecord& r : archive.records) {
            EXPECT_EQ(r.stamp, kStamp) << r.name;
            got.emplace_back(r.name, text(r.data));
        }
        // The walk goes depth first: the files of "sub" stand together, its "deep" folder's
        // file among them.
        const auto inSub = [&](const auto& p) { return p.first.rfind(folder() + "\\sub\\", 0) == 0; };
        const auto firstSub = std::find_if(got.begin(), got.end(), inSub);
        ASSERT_NE(firstSub, got.end());
        // std::all_of over the first two matches checks that the two files below sub stand next to
        // each other in the archive.
        EXPECT_TRUE(std::all_of(firstSub, firstSub + 2, inSub));
        // Sorted, so only the set of names and contents is compared, not the order within a
        // folder.
        std::sort(got.begin(), got.end());
        const std::string d = folder() + "\\";
        EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                           {d + "a1023.txt", std::string(1023, 'a')},
                           {d + "empty.bin", ""},
                           {d + "hidden.txt", "hidden"},
                           {d + "sub\\deep\\words.txt", words},
                           {d + "sub\\next.txt", "next"},
                           {d + "system.dat", "system"}}));
        const auto empty = std::find_if(archive.records.begin(), archive.records.end(),
                                        [&](const BackupRecord& r) { return r.name == d + "empty.bin"; });
        // An empty file takes no compressed bytes; it has no line in the log below either.
        EXPECT_EQ(empty->compressedSize, 0u);

        Lines log = state.log.lines();
        std::sort(log.begin(), log.end());
        // Sizes are whole kilobytes rounded down: 5000 bytes give 4 KB and 1023 bytes give 0.
        EXPECT_EQ(log, (Lines{" Compressed " + d + "a1023.txt  (0 KB -> 0 KB)",
                              " Compressed " + d + "hidden.txt  (0 KB -> 0 KB)",
                              " Compressed " + d + "sub\\deep\\words.txt  (4 KB -> 0 KB)",
                              " Compressed " + d + "sub\\next.txt  (0 KB -> 0 KB)",
                              " Compressed " + d + "system.dat  (0 KB -> 0 KB)"}));
        // One status line per non-empty file: five of the six.
        EXPECT_EQ(host.only("status").size(), 5u);
        EXPECT_EQ(std::count(host.events.begin(), host.events.end(),
                             "status Backup in progress - Compressed " + d + "hidden.txt  (0 KB -> 0 KB)"), 1);
        const Lines tail = {"cursor default",
                            "question Backup operation completed. Do you wish to view the log generated during backup?",
                            "log viewer"};
        EXPECT_EQ(Lines(host.events.end() - 3, host.events.end()), tail);
        EXPECT_EQ(host.events.front(), "cursor hourglass");
        // Both rounds have the same folder-box text, so the second finds the first one's archive:
        // the button is shown for the existence test, hidden while the new one is written, and
        // shown again when it is complete.
        const Lines buttons = host.only("restore");
        // The first round starts with no archive, as the fixture's constructor removed it, so its
        // existence test hides the button.
        EXPECT_EQ(buttons, folderText == folder()
                               ? (Lines{"restore hidden", "restore hidden", "restore shown"})
                               : (Lines{"restore shown", "restore hidden", "restore hidden", "restore shown"}));
    }
}

TEST_F(BackupTest, AFailedBackupLeavesThePreviousArchiveWhole) {
    make("a.txt", "aaaa");
    const std::string locked = make("locked.txt", "locked");
    make("z.txt", "zzzz");
    writeArchiveBytes("the previous archive");
    // Opened with no sharing, so the backup's own open of the file fails while the handle is held.
    const HANDLE held = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    try {
        backupRun(state, host, folder());
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // Only the start of the message is fixed; the system's reason follows it.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + locked + "\". ", 0), 0u) << e.what();
    }
    CloseHandle(held);
    EXPECT_EQ(archiveBytes(), "the previous archive");
    EXPECT_FALSE(std::filesystem::exists(archivePath() + ".new"));
    EXPECT_TRUE(host.only("question").empty());
    EXPECT_EQ(host.events.back(), "cursor default");
    // The old archive is still there, so the button is shown again.
    EXPECT_EQ(host.only("restore"), (Lines{"restore shown", "restore hidden", "restore hidden", "restore shown"}));
}

TEST_F(BackupTest, TheWholeArchiveIsFlushedBeforeItReplacesTheOldOne) {
    make("a.txt", "aaaa");
    make("sub\\words.txt", std::string(5000, 'w'));
    make("empty.bin", "");
    // A first run with the system's own steps gives the bytes that the watched run must produce.
    backupRun(state, host, folder());
    const std::string unwatched = archiveBytes();
    // An old archive in place, so the watched run has one to replace.
    writeArchiveBytes("the previous archive");
    WatchedSteps watched;

    backupRun(state, host, folder(), watched);

    EXPECT_EQ(archiveBytes(), unwatched);
    // Exactly one flush, of the whole archive, and then one move of the ".new" file over the old
    // one.
    EXPECT_EQ(watched.steps, (Lines{"flush " + std::to_string(unwatched.size()),
                                    "move " + archivePath() + ".new -> " + archivePath()}));
    EXPECT_FALSE(std::filesystem::exists(archivePath() + ".new"));
}

TEST_F(BackupTest, AFailingFlushFailsTheBackupAndKeepsTheOldArchive) {
    make("a.txt", "aaaa");
    writeArchiveBytes("the previous archive");
    WatchedSteps watched;
    watched.failFlush = true;
    // The flush fails with a disk-full code, so the run must stop before any move.
    const std::string error = backupError(watched);
    const std::string start = "Cannot write file \"" + archivePath() + ".new\" to the disk. ";
    EXPECT_EQ(error.rfind(start, 0), 0u) << error;
    EXPECT_GT(error.size(), start.size());   // the system's reason follows
    ASSERT_EQ(watched.steps.size(), 1u);     // no move
    EXPECT_EQ(watched.steps[0].rfind("flush ", 0), 0u);
    expectOldArchiveKept();
    // The old archive is still there, so the button ends shown.
    EXPECT_EQ(host.only("restore").back(), "restore shown");
}

TEST_F(BackupTest, AFolderThatCannotBeListedFailsTheBackup) {
    make("a.txt", "aaaa");
    writeArchiveBytes("the previous archive");
    // The first folder longer than 247 characters is the one the backup cannot list, and the error
    // must name it.
    const std::string tooLong = makeDeepChain();
    const std::string error = backupError();
    const std::string start = "Cannot list the folder \"" + tooLong + "\". ";
    EXPECT_EQ(error.rfind(start, 0), 0u) << error;
    EXPECT_GT(error.size(), start.size());   // the system's reason follows
    expectOldArchiveKept();
}

TEST_F(BackupTest, ANameTheCodePageCannotHoldFailsTheBackup) {
    // "\u03A9mega.txt" has no form in Windows-1252 (the test prefix's code page); its best fit
    // would be "Omega.txt", a file of its own or none.
    for (const bool withLookalike : {false, true}) {
        SCOPED_TRACE(withLookalike);
        std::filesystem::remove_all(folder());
        make("a.txt", "aaaa");
        // In both rounds the same refusal is expected: the backup neither reads Omega.txt in place
        // of the name nor goes on without it.
        if (withLookalike) make("Omega.txt", "the other file");
        // Made through the wide function, since the name cannot be given in the code page.
        const std::wstring omega = std::filesystem::path(folder()).wstring() + L"\\\u03A9mega.txt";
        const HANDLE h = CreateFileW(omega.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
        writeArchiveBytes("the previous archive");
        host.events.clear();
        // The message shows the name with a question mark where the code page lacks the letter.
        EXPECT_EQ(backupError(), "Cannot back up \"" + folder() +
                                     "\\?mega.txt\": its name holds characters that the system's code page "
                                     "cannot hold.");
        expectOldArchiveKept();
    }
}

TEST_F(BackupTest, ANameTheCodePageHoldsIsBackedUpAsItIs) {
    // "caf\u00E9.txt" in Windows-1252, written through the 8-bit functions.
    std::filesystem::create_directories(folder());
    // Written through the 8-bit functions, so the name is given in the code page's own byte.
    TempFolder::writeFile(folder() + "\\caf\xE9.txt", "cafe");
    backupRun(state, host, folder());
    const BackupArchive archive = readArchive();
    ASSERT_EQ(archive.records.size(), 1u);
    EXPECT_EQ(archive.records[0].name, folder() + "\\caf\xE9.txt");
    EXPECT_EQ(text(archive.records[0].data), "cafe");
}

TEST_F(BackupTest, AFolderWithoutFilesWritesNothingAndStillAsks) {
    std::filesystem::create_directories(folder() + "\\one\\two");
    std::filesystem::create_directories(folder() + "\\three");
    writeArchiveBytes("the previous archive");
    // With no files to keep, the run writes no archive: the old bytes stay, no line is logged and
    // no status or button event is shown, yet the closing question is still asked.
    backupRun(state, host, folder());
    EXPECT_EQ(archiveBytes(), "the previous archive");
    EXPECT_EQ(host.events, (Lines{"cursor hourglass", "cursor default",
                                  "question Backup operation completed. Do you wish to view the log generated during "
                                  "backup?"}));
    EXPECT_TRUE(state.log.empty());
}

TEST_F(BackupTest, AFolderLinkBackToAnAncestorIsNotEntered) {
    make("a.txt", "a");
    std::filesystem::create_directories(folder() + "\\sub");
    std::error_code ec;
    std::filesystem::create_directory_symlink(folder(), folder() + "\\sub\\loop", ec);
    // Creating a folder link can fail, as without the right to make links; the test is skipped
    // then.
    if (ec) GTEST_SKIP() << "no folder links here: " << ec.message();
    backupRun(state, host, folder());
    const BackupArchive archive = readArchive();
    // One record: the link inside sub was not followed, or a.txt would appear again below it.
    ASSERT_EQ(archive.records.size(), 1u);
    EXPECT_EQ(archive.records[0].name, folder() + "\\a.txt");
}

class InstallWithBackupTest : public BackupFixture {
protected:
    InstallWithBackupTest() {
        state.installFolder.clear();
        package.entries = {entry(0, "", "a.txt", "new")};
        writePackageFile();
        // The folder's own a.txt holds "old", the text the backup must keep and the install must
        // replace.
        make("a.txt", "old");
    }
    // Runs the install from the test folder with a trailing backslash, with the host's box and
    // folder as each test sets them.
    void command() { installCommand(state, host, dir.path() + "\\", options); }
};

TEST_F(InstallWithBackupTest, TheTickedBoxBacksUpBeforeTheInstall) {
    // Ticks the backup box; both questions the run asks get the answer 7.
    host.backup = true;
    host.questionAnswers = {7, 7};
    command();
    const BackupArchive archive = readArchive();
    ASSERT_EQ(archive.records.size(), 1u);
    // The archive holds the old text and the folder the new: the backup ran before the install.
    EXPECT_EQ(text(archive.records[0].data), "old");
    EXPECT_EQ(TempFolder::read(folder() + "\\a.txt"), "new");
    const Lines questions = host.only("question");
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], "question Backup operation completed. Do you wish to view the log generated during backup?");
    EXPECT_EQ(state.log.front(), " Unpacking compressed data .. ");   // the backup's lines were cleared
    EXPECT_EQ(host.events.back(), "label black");
    EXPECT_EQ(host.only("restore").back(), "restore shown");   // re-evaluated after the install
}

TEST_F(InstallWithBackupTest, AnUntickedBoxOrAMissingFolderMakesNoBackup) {
    // Two runs that must not back up: first with the box unticked, then ticked but with a folder
    // that does not exist.
    command();   // box not ticked
    host.backup = true;
    host.folder = dir / "Absent";
    command();   // folder missing
    EXPECT_FALSE(std::filesystem::exists(archivePath()));
    EXPECT_FALSE(std::filesystem::exists(archivePathFor(folder())));
    EXPECT_EQ(host.only("question Backup").size(), 0u);
}

TEST_F(InstallWithBackupTest, AFailedBackupInstallsNothing) {
    host.backup = true;
    const std::string path = folder() + "\\a.txt";
    // The backup reads every file of the folder; another program holds one that the install
    // leaves alone, sharing nothing (a held file that the install changes refuses it earlier).
    make("notes.txt", "mine");
    // Held without sharing until the install has run.
    const HANDLE held =
        CreateFileA((folder() + "\\notes.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    command();
    CloseHandle(held);
    EXPECT_EQ(state.log.back().rfind(" ERROR: Cannot open file \"" + folder() + "\\notes.txt\". ", 0), 0u)
        << state.log.back();
    // The failed backup stops the install: a.txt keeps its old text and no archive is left.
    EXPECT_EQ(TempFolder::read(path), "old");
    EXPECT_EQ(Lines(host.events.end() - 2, host.events.end()),
              (Lines{"notice Installation FAILED. Unknown problem occured.", "log viewer"}));
    EXPECT_FALSE(std::filesystem::exists(archivePath()));
}

TEST_F(InstallWithBackupTest, AFailedBackupShowsTheButtonOfTheArchiveItKept) {
    host.backup = true;
    // An archive from before, which the failed backup must leave in place and the button must
    // show.
    writeArchiveBytes("the previous archive");
    make("notes.txt", "mine");   // read by the backup only: held, it fails the backup, not the check before
    const HANDLE held =
        CreateFileA((folder() + "\\notes.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    command();
    CloseHandle(held);
    EXPECT_EQ(state.log.back().rfind(" ERROR: Cannot open file \"" + folder() + "\\notes.txt\". ", 0), 0u)
        << state.log.back();
    EXPECT_EQ(archiveBytes(), "the previous archive");
    EXPECT_EQ(host.only("restore").back(), "restore shown");
    EXPECT_EQ(Lines(host.events.end() - 2, host.events.end()),
              (Lines{"notice Installation FAILED. Unknown problem occured.", "log viewer"}));
}

} // namespace
} // namespace vantrim::testing
