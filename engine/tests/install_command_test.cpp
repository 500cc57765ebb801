#include <gtest/gtest.h>

#include "engine/install/install_command.h"
#include "engine/tests/install_fixture.h"

namespace vantrim::testing {
namespace {

class InstallCommandTest : public InstallFixture {
protected:
    InstallCommandTest() {
        host.folder = dir / "Vantrim";
        state.installFolder.clear();
        package.entries = {entry(0, "", "a.txt", "1")};
    }
    void command() { installCommand(state, host, dir.path() + "\\", options); }
};

TEST_F(InstallCommandTest, MissingPackageStopsWithItsMessage) {
    state.log = {"earlier"};
    command();
    EXPECT_EQ(host.events, (std::vector<std::string>{
                               "notice SetupData.vtz not found. It must be present in the same directory as SETUP.EXE. "
                               "Cannot continue."}));
    EXPECT_EQ(state.log, (std::vector<std::string>{"earlier"}));
    EXPECT_FALSE(state.installRunning);
}

TEST_F(InstallCommandTest, SuccessAsksAboutTheLog) {
    writePackageFile();
    for (int answer : {6, 7}) {
        host.events.clear();
        host.questionAnswers = {answer};
        state.log = {"from before"};
        command();
        EXPECT_EQ(state.installFolder, dir / "Vantrim");
        EXPECT_EQ(state.log.front(), " Unpacking compressed data .. ");   // cleared before the run
        EXPECT_FALSE(state.installRunning);
        std::vector<std::string> tail = {
            "label black",
            "question Installation completed successfully!\n\n\rDo you wish to view the log generated during installation?"};
        if (answer == 6) tail.push_back("log viewer");
        tail.insert(tail.end(), {"restore hidden", "label black"});
        EXPECT_EQ(std::vector<std::string>(host.events.end() - static_cast<long>(tail.size()), host.events.end()), tail);
    }
}

TEST_F(InstallCommandTest, FailedRunShowsTheFailureAndTheLog) {
    MemoryStream junk(std::string_view("\1\0\0\0S\0\0\0\0\xFF\xFF", 11));
    saveStreamToFile(junk, packagePath());
    command();
    const std::vector<std::string> tail = {"notice Installation FAILED. Unknown problem occured.", "log viewer", "label black"};
    EXPECT_EQ(std::vector<std::string>(host.events.end() - 3, host.events.end()), tail);
    EXPECT_EQ(state.log.back(), " ERROR: Compressed stream is possibly corrupted (invalid block type)");
    EXPECT_FALSE(state.installRunning);
}

TEST_F(InstallCommandTest, AnErrorWithoutAMessageIsCaughtByTheCommand) {
    writePackageFile();
    existing("a.txt", "old");
    package.entries = {entry(3, "", "a.txt", "1")};
    writePackageFile();
    options.desktopFolder = []() -> std::string { throw std::runtime_error("not the system's error"); };
    command();
    EXPECT_EQ(std::vector<std::string>(host.events.end() - 2, host.events.end()),
              (std::vector<std::string>{"notice Installation FAILED. Unknown problem occured.", "log viewer"}));
    EXPECT_TRUE(state.installRunning);   // left set on this path
}

TEST_F(InstallCommandTest, ASecondPressDuringARunDoesNothing) {
    writePackageFile();
    int nested = 0;
    host.onPump = [&] {
        if (nested++ == 0) command();
    };
    command();
    EXPECT_EQ(std::count(state.log.begin(), state.log.end(), " Unpacking compressed data .. "), 1);
    EXPECT_EQ(host.only("question").size(), 1u);
    host.onPump = nullptr;
    host.events.clear();
    command();   // and the guard is free again afterwards
    EXPECT_EQ(host.only("question").size(), 1u);
}

} // namespace
} // namespace vantrim::testing
