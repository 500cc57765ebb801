// The roads a user takes when all goes well: a first install with the default settings, a
// second install over it with a backup, and the restore of that backup.
#include <algorithm>
#include <filesystem>

#include "e2e/driver/screenshot.h"
#include "e2e/fixtures/folder_state.h"
#include "e2e/fixtures/user_places.h"
#include "e2e/releases.h"
#include "e2e/scenario.h"

namespace vantrim::e2e {
namespace {

// The question after a successful install, its "\n\n\r" breaks included. Yes opens the log viewer,
// as in FirstInstall; No does not, as in installFirstRelease.
const std::string kInstalled =
    "Installation completed successfully!\n\n\rDo you wish to view the log generated during installation?";
// Asked once the backup is made and before any overwrite question of the install that follows it.
const std::string kBackupDone = "Backup operation completed. Do you wish to view the log generated during backup?";

class FirstInstall : public Scenario {
protected:
    FirstInstall() : Scenario("C:\\Program Files\\Vantrim E2E", "Vantrim first install.exe") {}
};

TEST_F(FirstInstall, IntoANewFolderWithTheDefaultSettings) {
    package(settings("{program files}\\Vantrim E2E", 1, kReleaseSettings), firstRelease());
    SetupProgram setup = start();
    MainWindow main(setup);
    screenshot(main.window(), "main-window-before");
    EXPECT_TRUE(main.showsShipName("MV Nordlys"));
    EXPECT_EQ(main.folderBox().text(), "C:\\Program Files\\Vantrim E2E");
    EXPECT_TRUE(main.backupBox().checked());
    EXPECT_EQ(main.installButton().text(), "Install");
    // Restore is hidden while no backup of the folder exists.
    EXPECT_FALSE(main.restoreButton().visible());

    main.pressInstall();
    // The paced install moves the progress bar entry by entry (eight entries).
    setup.waitUntil("the progress bar at the fourth entry", [&] { return main.progressBar().progressPosition() >= 4; });
    screenshot(main.window(), "main-window-during");
    answerQuestion(setup, kInstalled, Answer::Yes);

    const std::string f = installFolder;
    // The lines in the order the program logs them, some with full paths and some with bare names.
    // The first reports the deletion of bin\\*.tmp finding nothing, because the folder is new.
    const std::vector<std::string> log = {
        " Unpacking compressed data .. ",
        " FAILED to find original " + f + "\\bin\\*.tmp. Cannot delete.",
        " Created directory " + f + "\\",
        " File " + f + "\\Readme.txt written successfully.",
        " File Vantrim.ini written successfully.",
        " Created directory " + f + "\\Data\\",
        " File charts.db written successfully.",
        " File routes.db written successfully.",
        " File ships.db written successfully.",
        " Allocated empty file Empty.txt",
        " Created directory " + f + "\\bin\\",
        " File Planner.dll written successfully.",
        " File " + f + "\\bin\\Vantrim.exe written successfully.",
        " Created desktop icon for " + f + "\\bin\\Vantrim.exe",
        " Finished successfully",
    };
    {
        // The viewer is closed in this block before the main window is read again.
        LogViewer viewer(setup);
        screenshot(viewer.window(), "log-viewer");
        EXPECT_EQ(viewer.lines(), log);
        viewer.saveTo(file("install.log"));
        // The saved log must hold the same lines the viewer showed.
        EXPECT_EQ(linesOf(file("install.log")), log);
        viewer.close();
    }
    screenshot(main.window(), "main-window-after");
    // After a finished install the button reads "Install again".
    EXPECT_EQ(main.installButton().text(), "Install again");
    EXPECT_FALSE(main.restoreButton().visible()) << "there was nothing to back up";

    // Same paths and contents as the first release, and no file more.
    EXPECT_EQ(filesBelow(f), firstRelease());
    EXPECT_EQ(shortcutTarget(desktopLink()), f + "\\bin\\Vantrim.exe");
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
}

// The second release over the first, in a folder typed into the folder box.
class Upgrade : public Scenario {
protected:
    // The install folder: `folder`, or one in the scenario's own folder when none is given.
    explicit Upgrade(const std::string& shortcut, std::string folder = {}) : Scenario(std::move(folder), shortcut) {}

    // Both releases use the same settings and default folder; only their files differ, so every
    // difference in the second install comes from the files.
    void shipFirstRelease() { package(settings("{program files}\\Vantrim", 0, kReleaseSettings), firstRelease()); }
    void shipSecondRelease() { package(settings("{program files}\\Vantrim", 0, kReleaseSettings), secondRelease()); }

    // The first release installed, and a file that it left behind since.
    void installFirstRelease() {
        // Answering No skips the log viewer, so Close can be pressed at once.
        shipFirstRelease();
        SetupProgram setup = start();
        MainWindow main(setup);
        main.typeFolder(installFolder);
        main.pressInstall();
        answerQuestion(setup, kInstalled, Answer::No);
        main.pressClose();
        ASSERT_EQ(setup.waitForEnd(), 0u);
        // Written after the install, so the folder holds more than the first release: the backup
        // and restore lists below include a bin\\cache.tmp that the first install's log never
        // wrote.
        writeFiles(installFolder, {kLeftover});
    }

    // Starts the second install with the backup box ticked.
    void pressInstallWithBackup(const MainWindow& main) {
        main.typeFolder(installFolder);
        // The restore button stays hidden until a backup of this folder exists.
        EXPECT_FALSE(main.restoreButton().visible()) << "no backup yet";
        // Unticked and ticked again, as a user who changes their mind.
        main.setBackup(false);
        main.setBackup(true);
        main.pressInstall();
    }
};

class SecondInstall : public Upgrade {
protected:
    // Where a vendor's program would go: the overwrite prompt's screenshot shows this path.
    SecondInstall() : Upgrade("Vantrim second install.exe", "C:\\Program Files\\Orvik\\Vantrim") {}
};

TEST_F(SecondInstall, WithBackupKeepsTheOldCopiesAndAsksAboutTheDatabases) {
    installFirstRelease();
    const std::vector<FileState> before = filesBelow(installFolder);
    shipSecondRelease();
    // The same folder must be typed again, because the second package also defaults elsewhere.
    SetupProgram setup = start();
    MainWindow main(setup);
    pressInstallWithBackup(main);

    const std::string f = installFolder;
    answerQuestion(setup, kBackupDone, Answer::Yes);
    {
        // The package is checked before the backup, then the backup lists the folder as the
        // file system gives it, so the order of its lines is not fixed.
        LogViewer viewer(setup);
        std::vector<std::string> lines = viewer.lines();
        // ASSERT because the first line is erased next.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), " Unpacking compressed data .. ");
        lines.erase(lines.begin());
        // Sorting makes the comparison independent of the file system's order.
        std::sort(lines.begin(), lines.end());
        // Eight files: the leftover is included; the empty Empty.txt has no line.
        EXPECT_EQ(lines, (std::vector<std::string>{
                             " Compressed " + f + "\\Data\\charts.db  (0 KB -> 0 KB)",
                             " Compressed " + f + "\\Data\\routes.db  (0 KB -> 0 KB)",
                             " Compressed " + f + "\\Data\\ships.db  (0 KB -> 0 KB)",
                             " Compressed " + f + "\\Readme.txt  (0 KB -> 0 KB)",
                             " Compressed " + f + "\\Vantrim.ini  (0 KB -> 0 KB)",
                             " Compressed " + f + "\\bin\\Planner.dll  (0 KB -> 0 KB)",
                             " Compressed " + f + "\\bin\\Vantrim.exe  (0 KB -> 0 KB)",
                             " Compressed " + f + "\\bin\\cache.tmp  (0 KB -> 0 KB)",
                         }));
        viewer.close();
    }
    const std::optional<std::string> archive = backupArchiveOf(f);
    ASSERT_TRUE(archive.has_value()) << "no backup archive in the root of drive C";
    // Only the path's length is compared with a sample name, so the characters of the name are not
    // fixed.
    EXPECT_EQ(archive->size(), std::string("c:\\VantrimBackup01234567.vtb").size()) << *archive;

    // "No" keeps the old charts.db. The last argument names the screenshot of this prompt.
    answerOverwrite(setup, f + "\\Data\\charts.db", "No", true, "overwrite-prompt");
    // "Yes to all" answers the later overwrites too, so ships.db is not asked about.
    answerOverwrite(setup, f + "\\Data\\routes.db", "Yes to all");
    answerQuestion(setup, kInstalled, Answer::Yes);
    // Readme.txt and Vantrim.exe are overwritten in place, Vantrim.ini is kept, and each renamed
    // file gets a ".bak" copy of the old one. The leftover is deleted.
    const std::vector<std::string> log = {
        " Unpacking compressed data .. ",
        " Deleted original " + f + "\\bin\\cache.tmp",
        " Existing file Readme.txt was owerwritten",
        " File Vantrim.ini already exists and will NOT be overwritten.",
        " User declined to install charts.db",
        " Renamed existing file routes.db to routes.db.bak",
        " File routes.db written successfully.",
        " Renamed existing file ships.db to ships.db.bak",
        " File ships.db written successfully.",
        " Allocated empty file Empty.txt",
        " File " + f + "\\Docs\\Manual.txt written successfully.",
        " Renamed existing file Planner.dll to Planner.dll.bak",
        " File Planner.dll written successfully.",
        " Existing file Vantrim.exe was owerwritten",
        " Created desktop icon for " + f + "\\bin\\Vantrim.exe",
        " Finished successfully",
    };
    {
        LogViewer viewer(setup);
        EXPECT_EQ(viewer.lines(), log);
        viewer.saveTo(file("second install.log"));
        EXPECT_EQ(linesOf(file("second install.log")), log);
        viewer.close();
    }
    // The restore button appears once the backup exists; it is polled because it may come after
    // the log viewer closes.
    setup.waitUntil("\"Restore backup\" shown", [&] { return main.restoreButton().visible(); });
    EXPECT_EQ(main.installButton().text(), "Install again");

    const std::vector<FileState> first = firstRelease(), second = secondRelease();
    // Takes a file of the first release and gives it another path, such as its ".bak" name. The
    // path must exist in that release, since the found iterator is dereferenced.
    const auto firstOf = [&](const std::string& path, const std::string& as) {
        FileState f = *std::find_if(first.begin(), first.end(), [&](const FileState& s) { return s.path == path; });
        f.path = as;
        return f;
    };
    const auto secondOf = [&](const std::string& path) {
        return *std::find_if(second.begin(), second.end(), [&](const FileState& s) { return s.path == path; });
    };
    // sorted() puts the expected list in the order filesBelow uses. cache.tmp is absent, having
    // been deleted.
    EXPECT_EQ(filesBelow(f), sorted({
                                 firstOf("Data\\charts.db", "Data\\charts.db"),   // "No"
                                 secondOf("Data\\routes.db"),                     // "Yes to all"
                                 firstOf("Data\\routes.db", "Data\\routes.db.bak"),
                                 secondOf("Data\\ships.db"),                      // asked no more
                                 firstOf("Data\\ships.db", "Data\\ships.db.bak"),
                                 secondOf("Docs\\Empty.txt"),
                                 secondOf("Docs\\Manual.txt"),
                                 secondOf("Readme.txt"),
                                 firstOf("Vantrim.ini", "Vantrim.ini"),           // kept
                                 secondOf("bin\\Planner.dll"),
                                 firstOf("bin\\Planner.dll", "bin\\Planner.dll.bak"),
                                 secondOf("bin\\Vantrim.exe"),
                             }));
    EXPECT_EQ(shortcutTarget(desktopLink()), f + "\\bin\\Vantrim.exe");
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
    // The folder must differ from its state before the second install, which the restore test then
    // brings back.
    EXPECT_NE(filesBelow(f), before);
}

class Restore : public Upgrade {
protected:
    // No folder is given, so the install folder lies in the scenario's own folder.
    Restore() : Upgrade("Vantrim restore.exe") {}
};

// The archive's date as the confirmation shows it: the user's short date, then the long
// time unless it is midnight.
std::string dateText(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // The archive's last write time, turned into local time and then into date fields.
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    FILETIME local{};
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    SYSTEMTIME t{};
    FileTimeToSystemTime(&local, &t);
    char date[128] = {}, time[128] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, sizeof date);
    // At 00:00:00 only the date is returned, for example "05.03.2024" and not "05.03.2024
    // 00:00:00".
    if (t.wHour == 0 && t.wMinute == 0 && t.wSecond == 0) return date;
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &t, nullptr, time, sizeof time);
    return std::string(date) + " " + time;
}

// The compressed size of a restore line, which zlib decides, as "#".
std::string withoutCompressedSize(std::string line) {
    // For example " Restoring X - Compressed: 412 bytes" becomes " Restoring X - Compressed: #
    // bytes".
    const std::string before = " - Compressed: ";
    const std::size_t start = line.find(before);
    if (start == std::string::npos) return line;
    const std::size_t digits = start + before.size();
    const std::size_t end = line.find_first_not_of("0123456789", digits);
    // A line with no digits after the marker is left as it is. Digits running to the end give
    // npos, and replace() then cuts to the end.
    if (end == digits) return line;
    return line.replace(digits, end - digits, "#");
}

TEST_F(Restore, PutsTheFolderBackAsItWasBeforeTheSecondInstall) {
    installFirstRelease();
    const std::vector<FileState> before = filesBelow(installFolder);
    shipSecondRelease();
    SetupProgram setup = start();
    MainWindow main(setup);
    pressInstallWithBackup(main);
    const std::string f = installFolder;
    // Answering No skips the backup log, so the overwrite questions come next.
    answerQuestion(setup, kBackupDone, Answer::No);
    answerOverwrite(setup, f + "\\Data\\charts.db", "No");
    answerOverwrite(setup, f + "\\Data\\routes.db", "Yes to all");
    answerQuestion(setup, kInstalled, Answer::No);
    // ASSERT, because the restore must have a change to undo.
    ASSERT_NE(filesBelow(f), before);
    const std::optional<std::string> archive = backupArchiveOf(f);
    ASSERT_TRUE(archive.has_value()) << "no backup archive in the root of drive C";

    setup.waitUntil("\"Restore backup\" shown", [&] { return main.restoreButton().visible(); });
    main.pressRestore();
    // The confirmation names the folder twice and the archive's date as dateText forms it.
    answerQuestion(setup,
                   "Existing backup was made for \"" + f + "\".\n\n\rThe backup was created on " + dateText(*archive) +
                       ".\n\n\rWARNING: This operation will overwrite any prior content of \"" + f +
                       "\".\n\n\rAre you sure you wish to restore this archive?",
                   Answer::Yes);
    // Asked because the folder already exists; Yes erases it before the backup is unpacked.
    answerQuestion(setup,
                   "WARNING: Directory \"" + f +
                       "\" already exists.\n\rDo you wish to ERASE its content, and replace it with the content of "
                       "the backup?",
                   Answer::Yes);
    answerQuestion(setup, "Restore operation completed. Do you wish to view the log generated during restore?",
                   Answer::Yes);
    {
        LogViewer viewer(setup);
        std::vector<std::string> lines;
        // Compressed sizes are masked before sorting, so the lines compare across zlib results.
        for (const std::string& line : viewer.lines()) lines.push_back(withoutCompressedSize(line));
        std::sort(lines.begin(), lines.end());
        // Every file of the folder as it was, the empty one without a line, in the order in
        // which the backup found them.
        EXPECT_EQ(lines, (std::vector<std::string>{
                             " Restoring " + f + "\\Data\\charts.db - Compressed: # bytes  ->  UnCompressed: 27 bytes",
                             " Restoring " + f + "\\Data\\routes.db - Compressed: # bytes  ->  UnCompressed: 27 bytes",
                             " Restoring " + f + "\\Data\\ships.db - Compressed: # bytes  ->  UnCompressed: 26 bytes",
                             " Restoring " + f + "\\Readme.txt - Compressed: # bytes  ->  UnCompressed: 29 bytes",
                             " Restoring " + f + "\\Vantrim.ini - Compressed: # bytes  ->  UnCompressed: 25 bytes",
                             " Restoring " + f + "\\bin\\Planner.dll - Compressed: # bytes  ->  UnCompressed: 14 bytes",
                             " Restoring " + f + "\\bin\\Vantrim.exe - Compressed: # bytes  ->  UnCompressed: 14 bytes",
                             " Restoring " + f + "\\bin\\cache.tmp - Compressed: # bytes  ->  UnCompressed: 13 bytes",
                         }));
        viewer.saveTo(file("restore.log"));
        // The saved file is compared with the viewer's unmasked lines.
        EXPECT_EQ(linesOf(file("restore.log")), viewer.lines());
        viewer.close();
    }
    // The folder matches its state after the first install, the leftover included.
    EXPECT_EQ(filesBelow(f), before);
    EXPECT_TRUE(std::filesystem::exists(*archive)) << "the archive stays for another restore";
    // The archive remains, so the restore button stays shown.
    EXPECT_TRUE(main.restoreButton().visible());
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
}

} // namespace
} // namespace vantrim::e2e
