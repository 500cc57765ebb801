#include <gtest/gtest.h>

#include <new>

#include "engine/backup/restore.h"
#include "engine/install/install_command.h"
#include "engine/shell/erase_folder.h"
#include "engine/tests/backup_fixture.h"
#include "formats/error.h"

// Memory that runs out outside a memory stream (std::bad_alloc) is reported like the memory
// stream's own out-of-memory error wherever the engine catches its errors.
namespace vantrim::testing {
namespace {

constexpr const char* kOutOfMemory = "Out of memory while expanding memory stream";

class OutOfMemoryTest : public BackupFixture {
protected:
    OutOfMemoryTest() {
        state.installFolder = folder();
        package.entries = {entry(0, "", "a.txt", "new")};
        writePackageFile();
    }
    // The next pump runs out of memory, once.
    void failNextPump() {
        host.onPump = [this] {
            host.onPump = nullptr;
            throw std::bad_alloc();
        };
    }
};

TEST_F(OutOfMemoryTest, TheInstallRunReportsItAndEnds) {
    options.desktopFolder = []() -> std::string { throw std::bad_alloc(); };
    EXPECT_FALSE(installRun(packagePath(), state, host, options));
    EXPECT_EQ(state.log.back(), std::string(" ERROR: ") + kOutOfMemory);
    EXPECT_EQ(host.only("notice"), (std::vector<std::string>{std::string("notice ERROR: ") + kOutOfMemory}));
    EXPECT_EQ(TempFolder::read(folder() + "\\a.txt"), "new");   // the entries came before the shortcut
}

TEST_F(OutOfMemoryTest, TheInstallCommandClearsTheRunningFlag) {
    options.desktopFolder = []() -> std::string { throw std::bad_alloc(); };
    installCommand(state, host, dir.path() + "\\", options);
    EXPECT_EQ(state.log.back(), std::string(" ERROR: ") + kOutOfMemory);
    EXPECT_EQ(host.only("notice"), (std::vector<std::string>{std::string("notice ERROR: ") + kOutOfMemory,
                                                             "notice Installation FAILED. Unknown problem occured."}));
    EXPECT_FALSE(state.installRunning);
}

TEST_F(OutOfMemoryTest, TheCheckBeforeTheBackupReportsIt) {
    make("a.txt", "old");
    host.backup = true;
    failNextPump();
    installCommand(state, host, dir.path() + "\\", options);
    EXPECT_EQ(state.log.lines(), (std::vector<std::string>{std::string(" ERROR: ") + kOutOfMemory}));
    EXPECT_EQ(host.only("notice"), (std::vector<std::string>{std::string("notice ERROR: ") + kOutOfMemory,
                                                             "notice Installation FAILED. Unknown problem occured."}));
    EXPECT_FALSE(std::filesystem::exists(archivePath()));
    EXPECT_EQ(TempFolder::read(folder() + "\\a.txt"), "old");
    EXPECT_FALSE(state.installRunning);
}

// A folder box whose text cannot be taken.
class ExhaustedHost : public ScriptedHost {
public:
    std::string folderText() override { throw std::bad_alloc(); }
};

TEST_F(OutOfMemoryTest, TheRestoreCommandLogsIt) {
    ExhaustedHost exhausted;
    state.log.clear();
    state.log.push_back("earlier");
    restoreCommand(state, exhausted);
    EXPECT_EQ(state.log.lines(), (std::vector<std::string>{std::string("ERROR: ") + kOutOfMemory}));
    EXPECT_TRUE(exhausted.only("question").empty());
}

// The restore run's errors go on to the window's error box: memory that runs out shows the
// same text there as in the install, not the library's "std::bad_alloc", and is logged too.
TEST_F(OutOfMemoryTest, TheRestoreRunReportsItAsTheInstallDoes) {
    writeArchive({folder(), {{folder() + "\\a.txt", kStamp, 0, bytesOf("alpha")}}});
    host.questionAnswers = {kResultYes};
    failNextPump();   // in the check before the erase
    std::string error = "(no error)";
    try {
        restoreCommand(state, host);
    } catch (const vantrim::Error& e) {
        error = e.message();
    }
    EXPECT_EQ(error, kOutOfMemory);
    EXPECT_EQ(state.log.lines(), (std::vector<std::string>{std::string("ERROR: ") + kOutOfMemory}));
    EXPECT_EQ(host.events.back(), "cursor default");
    EXPECT_FALSE(std::filesystem::exists(folder()));
}

TEST_F(OutOfMemoryTest, TheEraseLogsIt) {
    EXPECT_FALSE(eraseLoggingErrors(state, []() -> bool { throw std::bad_alloc(); }));
    EXPECT_EQ(state.log.lines(), (std::vector<std::string>{std::string("ERROR: ") + kOutOfMemory}));
}

} // namespace
} // namespace vantrim::testing
