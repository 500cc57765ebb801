// An update onto a drive too small for it, with the backup box ticked: the install is refused
// before the backup runs, so the earlier archive and the old folder stay exactly as they were,
// and the log says why and what to do. Drive T: is a file system of 1 MiB that
// e2e/small_drive.sh makes before the scenario (it needs root; without it the scenario skips).
#include <filesystem>
#include <fstream>
#include <random>

#include "e2e/fixtures/folder_state.h"
#include "e2e/fixtures/user_places.h"
#include "e2e/scenario.h"
#include "formats/archive_name.h"
#include "formats/backup_archive.h"
#include "formats/fields.h"
#include "formats/memory_stream.h"

namespace vantrim::e2e {
namespace {

const std::string kFolder = "T:\\Vantrim";

class SmallDrive : public Scenario {
protected:
    SmallDrive() : Scenario(kFolder, "Vantrim small drive.exe") {}
};

std::string noise(std::size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(SmallDrive, WithTheBackupTickedIsRefusedBeforeAnythingChanges) {
    if (GetDriveTypeA("T:\\") == DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "no small drive T: here (e2e/small_drive.sh)";
    const std::uint32_t kOld = stampOf(2024, 1, 2, 3, 4, 6), kNew = stampOf(2025, 1, 2, 3, 4, 6);
    const std::vector<FileState> old = {{"Readme.txt", "Vantrim 1.0", kOld}, {"bin\\Vantrim.exe", "MZ vantrim 1.0", kOld}};
    writeFiles(kFolder, old);
    // The archive of an earlier backup of this folder, which a refused install must keep.
    const std::string archive = archivePathFor(kFolder);
    { std::ofstream(archive, std::ios::binary) << "the earlier backup"; }
    package(settings("T:\\Vantrim", 0, ""), {{"Readme.txt", "Vantrim 2.0", kNew},
                                             {"bin\\Vantrim.exe", noise(2 << 20), kNew}});

    SetupProgram setup = start();
    MainWindow main(setup);
    EXPECT_EQ(main.folderBox().text(), kFolder);
    EXPECT_TRUE(main.backupBox().checked());
    main.pressInstall();
    const UiWindow notice = setup.window("TMessageForm", Caption::exactly("Vantrim Installer"));
    const std::string text = notice.children("VantrimLabel").at(0).text();
    EXPECT_TRUE(startsWith(text, "ERROR: Not enough free space on T:\\ to install: the package needs ")) << text;
    EXPECT_TRUE(endsWith(text, " MB are free. Free some space there, or choose a folder on another drive.")) << text;
    notice.child("Button", "OK").click();
    setup.waitUntilGone(notice);
    acknowledgeNotice(setup, "Installation FAILED. Unknown problem occured.");
    {
        LogViewer viewer(setup);
        const std::vector<std::string> lines = viewer.lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], " Unpacking compressed data .. ");
        EXPECT_EQ(lines[1], " " + text);
        viewer.close();
    }
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);

    EXPECT_EQ(filesBelow(kFolder), old);
    std::ifstream in(archive, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the earlier backup");
    std::error_code ignored;
    std::filesystem::remove(archive, ignored);
}

// A backup of 3 MiB for a folder on the drive of 1 MiB, restored with Yes: refused before the
// erase question, with the drive and the room named, and the folder left as it was.
TEST_F(SmallDrive, ARestoreThatCannotFitIsRefusedBeforeTheErase) {
    if (GetDriveTypeA("T:\\") == DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "no small drive T: here (e2e/small_drive.sh)";
    const std::uint32_t kOld = stampOf(2024, 1, 2, 3, 4, 6);
    const std::vector<FileState> present = {{"Readme.txt", "Vantrim 2.0", kOld}};
    writeFiles(kFolder, present);
    const std::string archive = archivePathFor(kFolder);
    {
        BackupArchive backup{kFolder, {}};
        for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
            const std::string bytes = noise(1 << 20);
            backup.records.push_back({kFolder + "\\" + name, kOld, 0, {bytes.begin(), bytes.end()}});
        }
        MemoryStream bytes;
        writeBackupArchive(bytes, backup);
        saveStreamToFile(bytes, archive);
    }
    package(settings("T:\\Vantrim", 0, ""), {{"Readme.txt", "Vantrim 2.0", kOld}});

    SetupProgram setup = start();
    MainWindow main(setup);
    setup.waitUntil("\"Restore backup\" shown", [&] { return main.restoreButton().visible(); });
    main.pressRestore();
    const UiWindow confirmation = setup.window("TMessageForm", Caption::exactly("Confirm"));
    confirmation.child("Button", "&Yes").click();
    setup.waitUntilGone(confirmation);
    const UiWindow notice = setup.window("TMessageForm", Caption::exactly("Vantrim Installer"));
    const std::string text = notice.children("VantrimLabel").at(0).text();
    EXPECT_TRUE(startsWith(text, "The backup is not restored: the files of the backup need 3 MB on T:\\, and ")) << text;
    EXPECT_TRUE(endsWith(text, " MB are free there with \"T:\\Vantrim\" erased. Nothing has been erased. Free some "
                               "space on T:\\ and press \"Restore backup\" again.")) << text;
    notice.child("Button", "OK").click();
    setup.waitUntilGone(notice);
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
    EXPECT_EQ(filesBelow(kFolder), present);
    std::error_code ignored;
    std::filesystem::remove(archive, ignored);
}

} // namespace
} // namespace vantrim::e2e
