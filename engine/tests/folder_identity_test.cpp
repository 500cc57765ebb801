// A folder as it really is on the disk, which a restore and a backup must see: links inside it
// (made on Wine's Unix side as symbolic links, which Wine reports as reparse points, as a user's
// junction to a data drive would be), a subfolder that is another program's current folder, and
// this installer's own program or package inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/backup/backup_run.h"
#include "engine/backup/restore.h"
#include "engine/tests/backup_fixture.h"
#include "engine/tests/unix_side.h"

namespace vantrim::testing {
namespace {

using Lines = std::vector<std::string>;

class FolderIdentity : public BackupFixture {
protected:
    FolderIdentity() {
        const std::string d = folder() + "\\";
        archive = {folder(), {{d + "a.txt", stampOf(2019, 2, 3, 4, 5, 6), 0, bytesOf("alpha")}}};
    }
    // The data outside the folder that a link inside it leads to.
    std::string shipData() const { return dir / "ShipData"; }
    void makeShipData() const {
        std::filesystem::create_directories(shipData());
        for (const char* name : {"one.ship", "two.ship", "three.ship"}) dir.write(std::string("ShipData\\") + name, name);
    }
    Lines shipDataFiles() const {
        Lines found;
        for (const auto& e : std::filesystem::directory_iterator(shipData()))
            found.push_back(e.path().filename().string() + "=" + TempFolder::read(e.path().string()));
        std::sort(found.begin(), found.end());
        return found;
    }
    // A symbolic link at `relative` in the folder to `target`, made on the Unix side.
    bool link(const std::string& relative, const std::string& target) const {
        const std::string unixFolder = unixPathOf(folder());
        if (unixFolder.empty()) return false;   // not under Wine
        unixShell("ln -s '" + unixPathOf(target) + "' '" + unixFolder + "/" + relative + "'");
        links.push_back(unixFolder + "/" + relative);
        const DWORD attributes = GetFileAttributesA((folder() + "\\" + relative).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }

    // Removed from the Unix side: the C++ library here would remove through them.
    ~FolderIdentity() override {
        for (const std::string& made : links) unixShell("rm -f '" + made + "'");
    }

    BackupArchive archive;
    mutable std::vector<std::string> links;
};

// A folder link inside the folder: the backup leaves it out and says so, and the restore
// refuses before its question, erasing nothing, so that neither what the link leads to nor the
// link is lost.
TEST_F(FolderIdentity, ALinkInsideTheFolderIsNeitherFollowedNorLost) {
    makeShipData();
    make("a.txt", "now");
    // (Wine reports a Unix link to a folder as a reparse point, one to a file as the file itself,
    // so the folder link is the one that a test here can make.)
    ASSERT_TRUE(link("Ships", shipData()));
    const Lines before = shipDataFiles();

    host.questionAnswers = {kResultNo};
    backupRun(state, host, folder());
    EXPECT_NE(std::find(state.log.lines().begin(), state.log.lines().end(),
                        " Not backed up: " + folder() +
                            "\\Ships is a link to another place, and the backup holds only the folder's own files."),
              state.log.lines().end());
    EXPECT_EQ(readArchive().records.size(), 1u);   // a.txt only

    writeArchive(archive);
    state.log.clear();
    host.events.clear();
    host.questionAnswers = {kResultYes, kResultYes, kResultNo};
    restoreCommand(state, host);
    const std::string refusal = "The backup is not restored: \"" + folder() +
                                "\\Ships\" is a link to another place, which the backup does not hold, and the erase "
                                "must not reach through it. Nothing has been erased. Please move the link out of \"" +
                                folder() + "\" (what it leads to stays as it is) and press \"Restore backup\" again.";
    EXPECT_EQ(host.only("notice"), Lines{"notice " + refusal});
    EXPECT_EQ(host.only("question").size(), 1u);   // the confirmation, no erase question
    EXPECT_EQ(shipDataFiles(), before);
    EXPECT_EQ(TempFolder::read(folder() + "\\a.txt"), "now");
    EXPECT_TRUE(GetFileAttributesA((folder() + "\\Ships").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A subfolder that another program has as its current folder cannot be erased: the restore
// says so, naming it, before its question, and erases nothing.
TEST_F(FolderIdentity, AnotherProgramsCurrentFolderIsRefusedBeforeTheQuestion) {
    make("a.txt", "now");
    make("Logs\\today.log", "log");
    writeArchive(archive);
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA((folder() + "\\Logs").c_str()));
    host.questionAnswers = {kResultYes, kResultYes};
    restoreCommand(state, host);
    SetCurrentDirectoryA(previous);
    const std::string refusal = "The backup is not restored: the folder \"" + folder() +
                                "\\Logs\" is in use by another program (it may be that program's current folder), and "
                                "the restore must erase it. Nothing has been erased. Please close that program, or make "
                                "it leave the folder, and press \"Restore backup\" again.";
    EXPECT_EQ(host.only("notice"), Lines{"notice " + refusal});
    EXPECT_EQ(host.only("question").size(), 1u);   // the confirmation, no erase question
    EXPECT_EQ(TempFolder::read(folder() + "\\a.txt"), "now");
    EXPECT_EQ(TempFolder::read(folder() + "\\Logs\\today.log"), "log");
}

// The installer kept inside the folder that the restore would erase: refused before the
// question, with what to do.
TEST_F(FolderIdentity, TheInstallersOwnPackageInsideTheFolderIsRefused) {
    make("a.txt", "now");
    make("SetupData.vtz", "the package");
    writeArchive(archive);
    state.packageFolder = folder() + "\\";
    host.questionAnswers = {kResultYes, kResultYes};
    restoreCommand(state, host);
    EXPECT_EQ(host.only("notice"),
              Lines{"notice The backup is not restored: \"" + folder() + "\\SetupData.vtz\" lies in \"" + folder() +
                    "\", which the restore must erase. Nothing has been erased. Please copy SETUP.EXE and SetupData.vtz "
                    "to another folder, start SETUP.EXE from there and press \"Restore backup\" again."});
    EXPECT_EQ(TempFolder::read(folder() + "\\SetupData.vtz"), "the package");
}

} // namespace
} // namespace vantrim::testing
