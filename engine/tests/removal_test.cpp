/*
 * Checks the pass that runs a package's removal list against the install folder before any entry
 * is written, deleting each match and logging one line per pattern or match. Each test fills the
 * folder through the install fixture's helpers, sets `package.removal`, runs `install()` and
 * compares the log lines between the unpacking line and the two shortcut lines. Only the lines of
 * that pass are compared, sorted where the order of a folder search is not fixed. The last test
 * splits removal texts directly into a folder part and a pattern part.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "base/unique_resource.h"
#include "engine/install/removal.h"
#include "engine/tests/install_fixture.h"
#include "engine/tests/unix_side.h"

namespace vantrim::testing {
namespace {

class RemovalTest : public InstallFixture {
protected:
    // The pre-pass lines: everything between the unpacking line and the shortcut lines.
    std::vector<std::string> prePassLines() const {
        // Needs at least three log lines, as a successful `install()` leaves; the first line and
        // the last two are cut off.
        const std::vector<std::string> lines = state.log.lines();
        return {lines.begin() + 1, lines.end() - 2};
    }
    // Takes its argument by value and sorts the copy, so results that come in folder-search order
    // can be compared with a fixed list.
    static std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
};

// In an empty install folder each pattern logs a failure. The logged path is install folder,
// backslash, folder part, backslash, pattern part: "\\Vantrim.old" has an empty folder part and so
// shows two backslashes, and "nobackslash" has no pattern part and so ends with a backslash.
TEST_F(RemovalTest, FirstInstallationFindsNothing) {
    package.removal = {"Data\\*.old", "\\Vantrim.old", "nobackslash"};
    ASSERT_TRUE(install()) << state.log.back();
    const std::string folder = state.installFolder;
    EXPECT_EQ(prePassLines(), (std::vector<std::string>{
                                  " FAILED to find original " + folder + "\\Data\\*.old. Cannot delete.",
                                  " FAILED to find original " + folder + "\\\\Vantrim.old. Cannot delete.",
                                  " FAILED to find original " + folder + "\\nobackslash\\. Cannot delete.",
                              }));
}

TEST_F(RemovalTest, DeletesEveryMatchWithItsFullPath) {
    // Five files exist before the install; only those matching a pattern are to go.
    for (const char* n : {"Data\\a.old", "Data\\b.old", "Data\\c.old", "Data\\keep.db", "top.tmp"}) existing(n, "x");
    package.removal = {"Data\\*.old", "\\*.tmp"};
    package.entries = {entry(0, "", "new.txt", "n")};
    ASSERT_TRUE(install()) << state.log.back();
    const std::string folder = state.installFolder;
    const std::vector<std::string> lines = prePassLines();
    // Three .old files, one .tmp file, then the entry's line: the whole removal list runs before
    // the first entry is written.
    ASSERT_EQ(lines.size(), 5u);   // the pre-pass lines stand before the first entry's line
    // The three Data matches come in search order, hence sorted; all three precede top.tmp because
    // the patterns run in list order.
    EXPECT_EQ(sorted({lines.begin(), lines.begin() + 3}),
              (std::vector<std::string>{" Deleted original " + folder + "\\Data\\a.old",
                                        " Deleted original " + folder + "\\Data\\b.old",
                                        " Deleted original " + folder + "\\Data\\c.old"}));
    // The empty folder part of "\\*.tmp" gives the two backslashes here as well.
    EXPECT_EQ(lines[3], " Deleted original " + folder + "\\\\top.tmp");
    EXPECT_EQ(lines[4], " File " + target("new.txt") + " written successfully.");
    EXPECT_FALSE(exists("Data\\a.old"));
    // keep.db does not match "*.old", so it stays.
    EXPECT_TRUE(exists("Data\\keep.db"));
    EXPECT_FALSE(exists("top.tmp"));
}

// A lone "*" also matches ".", ".." and the subfolder Sub. Folders are not deleted: each logs a
// failure line, and the hidden system file is deleted like any other.
TEST_F(RemovalTest, ALoneStarAlsoFindsFoldersWhichStay) {
    existing("Old\\a.txt", "x");
    existing("Old\\.hidden", "x");
    SetFileAttributesA(target("Old\\.hidden").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    existing("Old\\Sub\\inner.txt", "x");
    package.removal = {"Old\\*"};
    ASSERT_TRUE(install()) << state.log.back();
    const std::string base = state.installFolder + "\\Old\\";
    // The failure lines carry the text "FAILED to deleted" exactly as the install logs it.
    const std::string failed = " - File may be locked by other process.";
    EXPECT_EQ(sorted(prePassLines()),
              sorted({" FAILED to deleted original " + base + "." + failed, " FAILED to deleted original " + base + ".." + failed,
                      " FAILED to deleted original " + base + "Sub" + failed, " Deleted original " + base + ".hidden",
                      " Deleted original " + base + "a.txt"}));
    // The search does not go into Sub, so its file stays.
    EXPECT_TRUE(exists("Old\\Sub\\inner.txt"));
}

TEST_F(RemovalTest, ReadOnlyAndLockedFilesStay) {
    existing("ro.old", "x");
    existing("held.old", "x");
    // The read-only flag alone must keep ro.old from being deleted.
    ASSERT_TRUE(SetFileAttributesA(target("ro.old").c_str(), FILE_ATTRIBUTE_READONLY));
    // A file held before the install refuses it before anything is deleted; here another program
    // opens it, sharing nothing, once the run is past that check: after the first removal line.
    HANDLE held = INVALID_HANDLE_VALUE;
    // The guard opens held.old, sharing nothing, once the last log line names ro.old, so the file
    // is held only after that line and before its own turn.
    host.onPump = [&] {
        if (held == INVALID_HANDLE_VALUE && !state.log.empty() && state.log.back().find("ro.old") != std::string::npos)
            held = CreateFileA(target("held.old").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    };
    package.removal = {"\\ro.old", "\\held.old"};
    ASSERT_TRUE(install()) << state.log.back();
    // Cleared so that no later pump runs the lambda, which refers to locals of this test.
    host.onPump = nullptr;
    // A valid handle shows the pump saw the ro.old line before held.old was tried.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    CloseHandle(held);
    const std::string folder = state.installFolder;
    EXPECT_EQ(prePassLines(),
              (std::vector<std::string>{
                  " FAILED to deleted original " + folder + "\\\\ro.old - File may be locked by other process.",
                  " FAILED to deleted original " + folder + "\\\\held.old - File may be locked by other process."}));
    EXPECT_TRUE(exists("ro.old"));
    EXPECT_TRUE(exists("held.old"));
    // Clearing the read-only flag lets the fixture's clean-up remove the file.
    SetFileAttributesA(target("ro.old").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The folder part is only "Data", since the split is at the first backslash, but the pattern part
// "logs\\*.log" still searches Data\\logs; Data\\a.log stays.
TEST_F(RemovalTest, APatternInADeeperFolderDeletesThere) {
    existing("Data\\logs\\a.log", "x");
    existing("Data\\a.log", "x");
    package.removal = {"Data\\logs\\*.log"};
    ASSERT_TRUE(install()) << state.log.back();
    EXPECT_EQ(prePassLines(), (std::vector<std::string>{" Deleted original " + state.installFolder + "\\Data\\logs\\a.log"}));
    EXPECT_TRUE(exists("Data\\a.log"));
}

TEST_F(RemovalTest, ASlashInThePatternDeletesInTheFolderThatWasSearched) {
    const struct {
        const char* removal;
        // The deleted path is the searched folder as written in the pattern, slash included, plus
        // the found name.
        const char* deleted;   // as logged, below the install folder
    } cases[] = {
        {"Data\\logs/*.log", "\\Data\\logs/a.log"},
        {"Data\\logs\\old/*.log", "\\Data\\logs\\old/a.log"},
        {"Data\\logs/old\\*.log", "\\Data\\logs/old\\a.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removal);
        // Each case starts from a fresh folder and an empty log, so prePassLines holds this run's
        // lines only.
        std::filesystem::remove_all(state.installFolder);
        existing("Data\\logs\\a.log", "x");
        existing("Data\\logs\\old\\a.log", "x");
        existing("Data\\a.log", "keep");
        existing("Data\\logs\\old\\keep.txt", "keep");
        package.removal = {c.removal};
        state.log.clear();
        ASSERT_TRUE(install()) << state.log.back();
        EXPECT_EQ(prePassLines(), (std::vector<std::string>{" Deleted original " + state.installFolder + c.deleted}));
        // Windows takes "/" as a separator too, so the logged path names the file that must be
        // gone.
        EXPECT_FALSE(std::filesystem::exists(state.installFolder + c.deleted));
        // The keep files show that neither the shallower folder nor other names in the deeper one
        // are touched.
        EXPECT_EQ(content("Data\\a.log"), "keep");
        EXPECT_EQ(content("Data\\logs\\old\\keep.txt"), "keep");
    }
}

TEST_F(RemovalTest, NoSearchWhenTheCabinetEndsWithItsLastEntry) {
    existing("a.old", "x");
    package.entries = {entry(0, "", "f.txt", "x")};
    ASSERT_TRUE(install()) << state.log.back();
    // Four lines leave no room for a line of the removal pass, and a.old stays.
    EXPECT_EQ(state.log.size(), 4u);   // unpacking, the entry, the two shortcut lines
    EXPECT_TRUE(exists("a.old"));
}

// Only the first backslash splits: "a\\b\\c" keeps "b\\c" as its pattern, a text without one is
// all folder part with an empty pattern, and a leading backslash leaves the folder part empty.
TEST(RemovalParts, SplitAtTheFirstBackslash) {
    EXPECT_EQ(removalFolderPart("Data\\*.old"), "Data");
    EXPECT_EQ(removalPatternPart("Data\\*.old"), "*.old");
    EXPECT_EQ(removalFolderPart("\\x.tmp"), "");
    EXPECT_EQ(removalPatternPart("\\x.tmp"), "x.tmp");
    EXPECT_EQ(removalFolderPart("plain"), "plain");
    EXPECT_EQ(removalPatternPart("plain"), "");
    EXPECT_EQ(removalPatternPart("a\\b\\c"), "b\\c");
}

} // namespace
} // namespace vantrim::testing

namespace vantrim::testing {
namespace {

// A folder of the install folder that is a link to a folder elsewhere (made on Wine's Unix side,
// which Wine reports as a reparse point): the removal list deletes nothing through it.
TEST_F(RemovalTest, NothingIsDeletedThroughALink) {
    const std::string outside = dir / "ShipData";
    std::filesystem::create_directories(outside);
    dir.write("ShipData\\route.old", "a route");
    existing("keep.txt", "x");
    const std::string unixFolder = unixPathOf(state.installFolder);
    // An empty result means no Unix path was found for the folder, and the shell commands below
    // need one.
    ASSERT_FALSE(unixFolder.empty());
    unixShell("ln -s '" + unixPathOf(outside) + "' '" + unixFolder + "/Ships'");
    // Removed from the Unix side: the C++ library here would remove through it.
    const ScopeExit unlink([&] { unixShell("rm -f '" + unixFolder + "/Ships'"); });
    // The install recognises the link by this attribute, so the test needs Wine to report it.
    ASSERT_TRUE(GetFileAttributesA(target("Ships").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    package.removal = {"Ships\\*.old"};
    package.entries = {entry(0, "", "new.txt", "n")};
    ASSERT_TRUE(install()) << state.log.back();
    // The whole pattern is refused with one line, and the entry is still written afterwards.
    EXPECT_EQ(prePassLines(), (std::vector<std::string>{" Not deleted: " + state.installFolder +
                                                        "\\Ships\\*.old lies behind a link, which the install does not "
                                                        "follow.",
                                                        " File " + target("new.txt") + " written successfully."}));
    // The file behind the link keeps its content.
    EXPECT_EQ(TempFolder::read(outside + "\\route.old"), "a route");
}

} // namespace
} // namespace vantrim::testing
