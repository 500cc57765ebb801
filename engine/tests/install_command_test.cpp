/*
 * Tests the install command from a press of Install to its last dialog, with outcomes read from
 * the host's recorded events, the install log and the installRunning flag. InstallCommandTest
 * covers a missing package, a success and its log question, a failed run, an exception from inside
 * the run, and a second press during a run. CheckBeforeBackupTest ticks the backup box over a
 * folder that already has an earlier archive. It checks that a package the install would refuse
 * fails before that archive is replaced, and that the package stays held from the check to the end
 * of the run. Each fixture's command() passes the test folder with a trailing backslash as the
 * folder that holds the package.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "engine/install/install_command.h"
#include "engine/tests/backup_fixture.h"
#include "engine/tests/install_fixture.h"
#include "formats/deflate.h"

namespace vantrim::testing {
namespace {

class InstallCommandTest : public InstallFixture {
protected:
    InstallCommandTest() {
        // The folder to install in comes from the host, as if typed; installFolder is cleared so
        // that the success test can see the command set it from that text.
        host.folder = dir / "Vantrim";
        state.installFolder.clear();
        package.entries = {entry(0, "", "a.txt", "1")};
    }
    void command() { installCommand(state, host, dir.path() + "\\", options); }
};

// No package file is written here, so the command stops before any run starts.
TEST_F(InstallCommandTest, MissingPackageStopsWithItsMessage) {
    state.log.clear();
    state.log.push_back("earlier");
    command();
    EXPECT_EQ(host.events, (std::vector<std::string>{
                               "notice SetupData.vtz not found. It must be present in the same directory as SETUP.EXE. "
                               "Cannot continue."}));
    // Unlike a run that starts, which clears the log, this refusal leaves the earlier line as the
    // only line.
    EXPECT_EQ(state.log.lines(), (std::vector<std::string>{"earlier"}));
    EXPECT_FALSE(state.installRunning);
}

TEST_F(InstallCommandTest, SuccessAsksAboutTheLog) {
    writePackageFile();
    // 6 and 7 are the Windows message box results IDYES and IDNO, given as the answer to the
    // completion question.
    for (int answer : {6, 7}) {
        host.events.clear();
        host.questionAnswers = {answer};
        state.log.clear();
        state.log.push_back("from before");
        command();
        EXPECT_EQ(state.installFolder, dir / "Vantrim");
        EXPECT_EQ(state.log.front(), " Unpacking compressed data .. ");   // cleared before the run
        EXPECT_FALSE(state.installRunning);
        // With answer 6 the expected tail has five events, the log viewer among them; with 7 it
        // has four, so the slice below takes that many events from the end.
        std::vector<std::string> tail = {
            "label black",
            "question Installation completed successfully!\n\n\rDo you wish to view the log generated during installation?"};
        if (answer == 6) tail.push_back("log viewer");
        tail.insert(tail.end(), {"restore hidden", "label black"});
        EXPECT_EQ(std::vector<std::string>(host.events.end() - static_cast<long>(tail.size()), host.events.end()), tail);
    }
}

TEST_F(InstallCommandTest, FailedRunShowsTheFailureAndTheLog) {
    // Eleven bytes that the reader rejects, as the expected log line shows, so the run fails after
    // it has started.
    MemoryStream junk(std::string_view("\1\0\0\0S\0\0\0\0\xFF\xFF", 11));
    saveStreamToFile(junk, packagePath());
    command();
    const std::vector<std::string> tail = {"notice Installation FAILED. Unknown problem occured.", "log viewer", "label black"};
    // The failure notice, then the log viewer, then the label reset must be the last three events.
    EXPECT_EQ(std::vector<std::string>(host.events.end() - 3, host.events.end()), tail);
    EXPECT_EQ(state.log.back(), " ERROR: Compressed stream is possibly corrupted (invalid block type)");
    EXPECT_FALSE(state.installRunning);
}

TEST_F(InstallCommandTest, AnErrorWithoutAMessageIsCaughtByTheCommand) {
    writePackageFile();
    existing("a.txt", "old");
    package.entries = {entry(3, "", "a.txt", "1")};
    writePackageFile();
    // The desktop lookup throws an exception that carries no system error, so the only handler
    // left is the command's own, which still shows the failure notice and the log.
    options.desktopFolder = []() -> std::string { throw std::runtime_error("not the system's error"); };
    command();
    EXPECT_EQ(std::vector<std::string>(host.events.end() - 2, host.events.end()),
              (std::vector<std::string>{"notice Installation FAILED. Unknown problem occured.", "log viewer"}));
    EXPECT_TRUE(state.installRunning);   // left set on this path
}

TEST_F(InstallCommandTest, ASecondPressDuringARunDoesNothing) {
    writePackageFile();
    int nested = 0;
    // The counter lets only the first pump press Install again, so the nested call cannot recurse;
    // the expectations below show that it started no second run.
    host.onPump = [&] {
        if (nested++ == 0) command();
    };
    command();
    EXPECT_EQ(std::ranges::count(state.log.lines(), " Unpacking compressed data .. "), 1);
    EXPECT_EQ(host.only("question").size(), 1u);
    host.onPump = nullptr;
    host.events.clear();
    command();   // and the guard is free again afterwards
    EXPECT_EQ(host.only("question").size(), 1u);
}

// With the backup box ticked, the package is checked before the backup replaces the previous
// archive: a package that the install would refuse leaves the earlier state restorable.
class CheckBeforeBackupTest : public BackupFixture {
protected:
    // Each test starts with an old a.txt and an earlier archive whose bytes must survive a refused
    // package.
    CheckBeforeBackupTest() {
        state.installFolder.clear();
        host.backup = true;
        make("a.txt", "old");
        writeArchiveBytes("the earlier archive");
    }
    void command() { installCommand(state, host, dir.path() + "\\", options); }
};

TEST_F(CheckBeforeBackupTest, ARefusedPackageFailsTheCommandBeforeTheBackup) {
    const struct {
        const char* name;
        std::function<void()> write;
        const char* error;
    } cases[] = {
        {"unsafe removal string", [&] {
             package.entries = {entry(0, "", "a.txt", "new")};
             package.removal = {"..\\*.*"};
             writePackageFile();
         }, "Unsafe path in the package: removal string \"..\\*.*\" (a \"..\" folder)"},
        {"unsafe last entry", [&] {
             package.entries = {entry(0, "", "a.txt", "new"), entry(0, "", "nul.txt", "x")};
             writePackageFile();
         }, "Unsafe path in the package: file name \"nul.txt\" (the device name \"nul.txt\")"},
        {"not Deflate data", [&] {
             MemoryStream junk(std::string_view("\1\0\0\0S\0\0\0\0\xFF\xFF", 11));
             saveStreamToFile(junk, packagePath());
         }, "Compressed stream is possibly corrupted (invalid block type)"},
        {"cabinet cut in its removal list", [&] {
             package.entries = {entry(0, "", "a.txt", "new")};
             package.removal = {"\\a.txt"};
             MemoryStream cabinet;
             writeCabinet(cabinet, package);
             // The cabinet loses its last two bytes; the ship and folder strings are then written
             // ahead of the deflated cut cabinet, so the head still reads and the cut shows only
             // when the removal list is read.
             MemoryStream cut(cabinet.text().substr(0, static_cast<std::size_t>(cabinet.size()) - 2)), out;
             writeString(out, package.head.ship);
             writeString(out, package.head.folder);
             deflateWholeStream(cut, out);
             saveStreamToFile(out, packagePath());
         }, "Stream read error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        package.removal.clear();
        c.write();
        host.events.clear();
        state.log.clear();
        state.log.push_back("earlier");
        command();
        // The earlier archive and the old a.txt are unchanged, so the earlier state can still be
        // restored.
        EXPECT_EQ(archiveBytes(), "the earlier archive");
        EXPECT_EQ(TempFolder::read(folder() + "\\a.txt"), "old");
        EXPECT_TRUE(host.only("question").empty());   // no backup ran, so it asked nothing
        // As without the backup, the line of the unpacking comes before the error.
        EXPECT_EQ(state.log.lines(), (std::vector<std::string>{" Unpacking compressed data .. ", std::string(" ERROR: ") + c.error}));
        const std::vector<std::string> notices = {std::string("notice ERROR: ") + c.error,
                                                  "notice Installation FAILED. Unknown problem occured."};
        EXPECT_EQ(host.only("notice"), notices);
        EXPECT_EQ(std::vector<std::string>(host.events.end() - 2, host.events.end()),
                  (std::vector<std::string>{"log viewer", "label black"}));
        EXPECT_FALSE(state.installRunning);
    }
}

TEST_F(CheckBeforeBackupTest, ASoundPackageIsBackedUpAndInstalledAsBefore) {
    package.entries = {entry(0, "", "a.txt", "new")};
    writePackageFile();
    // Two No answers, taken by the command's two questions, so no log viewer opens.
    host.questionAnswers = {7, 7};
    command();
    const BackupArchive archive = readArchive();
    ASSERT_EQ(archive.records.size(), 1u);
    EXPECT_EQ(std::string(archive.records[0].data.begin(), archive.records[0].data.end()), "old");
    EXPECT_EQ(TempFolder::read(folder() + "\\a.txt"), "new");
    EXPECT_EQ(state.log.front(), " Unpacking compressed data .. ");
    EXPECT_FALSE(state.installRunning);
}

// The check before the backup is the run's first pass: the package stays held from it, through
// the backup, to the end of the run, so the backed-up state and the install read one package.
TEST_F(CheckBeforeBackupTest, ThePackageIsHeldFromTheCheckToTheEndOfTheRun) {
    package.entries = {entry(0, "", "a.txt", "new")};
    writePackageFile();
    host.questionAnswers = {7, 7};
    int pumps = 0;
    std::vector<int> writableAt;
    host.onPump = [&] {
        ++pumps;
        // The probe opens the package for writing with every sharing flag; it succeeds only when
        // no open handle denies write sharing, so each success records a pump at which the package
        // was not held.
        HANDLE h = CreateFileA(packagePath().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return;
        writableAt.push_back(pumps);
        CloseHandle(h);
    };
    command();
    host.onPump = nullptr;
    EXPECT_EQ(readArchive().records.size(), 1u);
    EXPECT_EQ(TempFolder::read(folder() + "\\a.txt"), "new");
    EXPECT_EQ(state.log.front(), " Unpacking compressed data .. ");
    // At least six pumps show that the probe ran across the run, not only once near its end.
    EXPECT_GE(pumps, 6);
    EXPECT_EQ(writableAt, std::vector<int>{});
}

} // namespace
} // namespace vantrim::testing
