#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>

#include "engine/install/install_command.h"
#include "engine/tests/backup_fixture.h"
#include "engine/tests/unready_package.h"
#include "formats/error.h"

// Every failure of the install command leaves its reason in the install log, with what to do
// about it where there is something plain to do, before the failure notice and the log viewer;
// and a failure that the check before the first change finds leaves every disk, the earlier
// backup archive included, as it was.
namespace vantrim::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr std::uint64_t kMegabyte = 1024 * 1024;
constexpr std::uint64_t kCluster = 4096;
const std::string kFailed = "notice Installation FAILED. Unknown problem occured.";
const std::string kUntickToGoOn =
    "To install without a backup, untick \"Create backup of any prior installation (Recommended)\" and press Install "
    "again.";
const std::string kOrUntick =
    ", or untick \"Create backup of any prior installation (Recommended)\" to install without a backup.";

// The flush that puts the new archive in place fails as on a full disk.
class FullDisk final : public ReplaceSteps {
public:
    bool flush(FileStream&) override {
        SetLastError(ERROR_DISK_FULL);
        return false;
    }
};

class InstallFailureTest : public BackupFixture {
protected:
    InstallFailureTest() {
        state.installFolder.clear();
        options.volumeSpace = [this](const std::string& folder) -> std::optional<VolumeSpace> {
            return folder == archiveFolder ? archiveVolume : installVolume;
        };
    }

    // The folder of an earlier release, its archive, and an update for it: the update deletes
    // old.tmp (1 MB), replaces a.txt in place and adds 2 MB.
    void reset() {
        std::filesystem::remove_all(folder());
        make("a.txt", "old");
        make("old.tmp", std::string(kMegabyte, 'o'));
        make("big.dat", std::string(3 * kMegabyte, 'b'));
        host.folder = folder();
        writeArchiveBytes("the earlier archive");
        earlierArchive = archivePath();
        package.entries = {entry(0, "", "a.txt", "new"), entry(0, "sub", "b.bin", std::string(2 * kMegabyte, 'n'))};
        package.removal = {"\\old.tmp"};
        writePackageFile();
        state.log.clear();
        state.log.push_back("from before");
        host.events.clear();
        host.onPump = nullptr;
        host.backup = true;
        installVolume = archiveVolume = VolumeSpace{"C:\\", 1024 * kMegabyte, kCluster};
        archiveFolder = "c:\\";
        options.archiveSteps = &systemReplaceSteps();
        options.packageReader = nullptr;
    }
    void expectNothingChanged() const {
        EXPECT_EQ(TempFolder::read(folder() + "\\a.txt"), "old");
        EXPECT_TRUE(std::filesystem::exists(folder() + "\\old.tmp"));
        EXPECT_FALSE(std::filesystem::exists(folder() + "\\sub"));
        EXPECT_EQ(TempFolder::read(earlierArchive), "the earlier archive");
        EXPECT_FALSE(std::filesystem::exists(earlierArchive + ".new"));
    }

    std::optional<VolumeSpace> installVolume, archiveVolume;
    std::string archiveFolder;
    std::string earlierArchive;
};

TEST_F(InstallFailureTest, EachFailureLeavesItsReasonInTheLog) {
    FullDisk fullDisk;
    bool vanished = false;
    HANDLE held = INVALID_HANDLE_VALUE;
    std::string longFolder, unlistable;
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::function<std::string()> start;   // of the log's last line
        std::string end;                      // of it
        bool nothingChanged;
    } cases[] = {
        {"backup: a name outside the code page",
         [&] {
             const std::wstring omega = std::filesystem::path(folder()).wstring() + L"\\\u03A9mega.txt";
             CloseHandle(CreateFileW(omega.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
         },
         [&] {
             return " ERROR: Cannot back up \"" + folder() +
                    "\\?mega.txt\": its name holds characters that the system's code page cannot hold. ";
         },
         kUntickToGoOn, true},
        {"backup: the archive cannot be created",
         [&] { CreateDirectoryA((earlierArchive + ".new").c_str(), nullptr); },
         [&] { return " ERROR: Cannot create file \"" + earlierArchive + ".new\". "; }, ". " + kUntickToGoOn, true},
        {"backup: a file held open by another program",
         [&] {
             held = CreateFileA((folder() + "\\big.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         },
         [&] { return " ERROR: Cannot open file \"" + folder() + "\\big.dat\". "; },
         ". Close the program that uses the file and press Install again" + kOrUntick, true},
        {"backup: the disk fills", [&] { options.archiveSteps = &fullDisk; },
         [&] { return " ERROR: Cannot write file \"" + earlierArchive + ".new\" to the disk. "; },
         ". Free some space on drive C: and press Install again" + kOrUntick, true},
        {"install: the package cannot be read during the run",
         [&] {
             host.backup = false;
             options.packageReader = [&](std::unique_ptr<Stream> reader) {
                 // The package, as the decoding threads read it, gone once `vanished` is set.
                 return std::make_unique<UnreadyPackage>(std::move(reader), packagePath(),
                                                                  [&](const Stream&) { return vanished; });
             };
             // Once the removal list has deleted its files, the drive is gone.
             host.onPump = [&] {
                 vanished = vanished || (!state.log.empty() && state.log.back().rfind(" Deleted original ", 0) == 0);
             };
         },
         [&] { return " ERROR: Cannot read file \"" + packagePath() + "\". The device is not ready"; }, "", false},
        {"install: too little space, without the backup",
         [&] {
             host.backup = false;
             installVolume = VolumeSpace{"D:\\", kMegabyte - 1, kCluster};
         },
         [] {
             return " ERROR: Not enough free space on D:\\ to install: the package needs 1 MB and 0 MB are free. "
                    "Free some space there, or choose a folder on another drive.";
         },
         "", true},
        {"install: too little space for the package and the archive on one drive",
         [&] { installVolume = archiveVolume = VolumeSpace{"C:\\", 4 * kMegabyte, kCluster}; },
         [] {
             return " ERROR: Not enough free space on C:\\ to install with a backup: the package needs 1 MB and the "
                    "backup archive up to 5 MB, and 4 MB are free. Free some space there, or untick \"Create backup "
                    "of any prior installation (Recommended)\" to install without a backup.";
         },
         "", true},
        {"install: too little space for the archive on drive C:",
         [&] {
             installVolume = VolumeSpace{"D:\\", 1024 * kMegabyte, kCluster};
             archiveVolume = VolumeSpace{"C:\\", 4 * kMegabyte, kCluster};
         },
         [] {
             return " ERROR: Not enough free space on C:\\ for the backup archive: it may need up to 5 MB and 4 MB "
                    "are free. Free some space there, or untick \"Create backup of any prior installation "
                    "(Recommended)\" to install without a backup.";
         },
         "", true},
        {"install: a target path too long",
         [&] {
             longFolder = dir.path() + "\\" + std::string(200 - dir.path().size() - 1, 'p');
             host.folder = longFolder;
             package.entries.push_back(entry(0, "Modules\\Reports", std::string(50, 'r') + ".txt", "report"));
             writePackageFile();
         },
         [&] {
             return " ERROR: The install folder is too long for this package: it would write the file \"" + longFolder +
                    "\\Modules\\Reports\\" + std::string(50, 'r') +
                    ".txt\", 271 characters long, and Windows allows 259 for a file. Choose a shorter install folder.";
         },
         "", true},
        // Last: the fixture removes the folders too deep for the others' clean-up only at its end.
        {"backup: a folder that cannot be listed", [&] { unlistable = makeDeepChain(); },
         [&] { return " ERROR: Cannot list the folder \"" + unlistable + "\". "; }, ". " + kUntickToGoOn, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.arrange();
        installCommand(state, host, dir.path() + "\\", options);
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
        RemoveDirectoryA((earlierArchive + ".new").c_str());

        ASSERT_FALSE(state.log.empty());
        const std::string& line = state.log.back();
        const std::string start = c.start();
        EXPECT_EQ(line.rfind(start, 0), 0u) << line;
        EXPECT_TRUE(line.size() >= start.size() + c.end.size() &&
                    line.compare(line.size() - c.end.size(), c.end.size(), c.end) == 0)
            << line;
        EXPECT_EQ(std::ranges::count(state.log.lines(), "from before"), 0);
        // The failure notice and then the log viewer, with the line already in the log.
        const auto failed = std::find(host.events.begin(), host.events.end(), kFailed);
        ASSERT_NE(failed, host.events.end());
        EXPECT_EQ(*(failed + 1), "log viewer");
        EXPECT_TRUE(host.only("question Backup").empty());   // no backup completed
        if (c.nothingChanged) expectNothingChanged();
        if (!longFolder.empty()) {
            EXPECT_FALSE(std::filesystem::exists(longFolder));
        }
        longFolder.clear();
    }
    EXPECT_TRUE(vanished);
}

// A refused install runs no part of the backup: with the box ticked, a package that does not
// fit logs the line of the unpacking as an install without the backup does, then its reason.
TEST_F(InstallFailureTest, ARefusalWithTheBackupLogsAsWithout) {
    for (const bool backup : {false, true}) {
        SCOPED_TRACE(backup);
        reset();
        host.backup = backup;
        installVolume = archiveVolume = VolumeSpace{"C:\\", 0, kCluster};
        installCommand(state, host, dir.path() + "\\", options);
        ASSERT_EQ(state.log.size(), 2u);
        EXPECT_EQ(state.log[0], " Unpacking compressed data .. ");
        EXPECT_EQ(state.log[1].rfind(" ERROR: Not enough free space on C:\\ to install", 0), 0u) << state.log[1];
        expectNothingChanged();
    }
}

} // namespace
} // namespace vantrim::testing
