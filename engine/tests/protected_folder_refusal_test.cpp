// The install command and the restore refuse a drive's root or a system folder before they
// change anything. The system folder here is the test's own: the shell's program files folder
// is pointed at it.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <map>

#include "base/unique_resource.h"
#include "engine/backup/restore.h"
#include "engine/install/install_command.h"
#include "engine/tests/backup_fixture.h"
#include "engine/tests/redirected_shell_folders.h"
#include "engine/tests/unix_side.h"

namespace vantrim::testing {
namespace {

using Lines = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

constexpr const char* kProbeName = "vantrim-refusal-probe.txt";

std::string shortName(const std::string& path) {
    char name[MAX_PATH] = {};
    const DWORD length = GetShortPathNameA(path.c_str(), name, MAX_PATH);
    EXPECT_GT(length, 0u) << path;
    return std::string(name, length < MAX_PATH ? length : 0);
}

class ProtectedFolderRefusal : public BackupFixture {
protected:
    ProtectedFolderRefusal() {
        std::filesystem::create_directories(dir / "Documents");
        std::filesystem::create_directories(folder());
        folders.emplace(dir / "Documents", folder());
        state.installFolder.clear();
        state.defaultFolder = "C:\\Program Files\\Ship Planner";
        package.entries = {entry(0, "", kProbeName, "new")};
        make("a.txt", "old");
        make("sub\\b.txt", "old b");
    }
    ~ProtectedFolderRefusal() override { folders.reset(); }

    // Every file below the test's folder, with its content: the desktop, the package, the
    // folder and anything that a run would add.
    Files files() const {
        Files found;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file()) found[e.path().string()] = TempFolder::read(e.path().string());
        return found;
    }
    void command() { installCommand(state, host, dir.path() + "\\", options); }

    std::optional<RedirectedShellFolders> folders;
};

std::string installRefusal(const std::string& folder, const std::string& reason, const std::string& own) {
    return "notice Vantrim cannot be installed in \"" + folder + "\", because it is " + reason +
           ": Vantrim's files would lie loose among everything else in it, and restoring a backup would erase all of "
           "it. Please choose a folder of its own below it, for example \"" + own + "\".";
}

std::string restoreRefusal(const std::string& folder, const std::string& reason, const std::string& own) {
    return "notice The backup made for \"" + folder + "\" is not restored, because that is " + reason +
           ": restoring it would erase everything in it. Vantrim belongs in a folder of its own below it, for "
           "example \"" + own + "\".";
}

TEST_F(ProtectedFolderRefusal, TheInstallCommandRefusesBeforeItBacksUpOrWritesAnything) {
    writePackageFile();
    const std::string programFiles = folder();
    const std::string below = programFiles + "\\Ship Planner";
    const struct {
        std::string text;
        std::string notice;
    } cases[] = {
        {programFiles, installRefusal(programFiles, "a system folder", below)},
        {programFiles + "\\", installRefusal(programFiles, "a system folder", below)},
        {shortName(programFiles), installRefusal(programFiles, "a system folder", below)},
        {"{program files}", installRefusal(programFiles, "a system folder", below)},
        {dir.path(), installRefusal(dir.path(), "a folder that holds system folders", dir / "Ship Planner")},
    };
    const Files before = files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        host.folder = c.text;
        host.backup = true;
        writeArchiveBytes("the earlier archive");
        const ScopeExit removeIt([&] { removeArchive(); });
        host.events.clear();
        state.log.clear();
        state.log.push_back("earlier");
        command();
        EXPECT_EQ(host.events, Lines{c.notice});
        EXPECT_EQ(archiveBytes(), "the earlier archive");
        EXPECT_FALSE(std::filesystem::exists(archivePath() + ".new"));
        EXPECT_EQ(files(), before);
        EXPECT_EQ(state.log.lines(), Lines{"earlier"});
        EXPECT_FALSE(state.installRunning);
    }
}

// A drive's root without the backup box: with it, a failing check would pack the whole drive.
TEST_F(ProtectedFolderRefusal, TheInstallCommandRefusesADriveRoot) {
    writePackageFile();
    const std::string probe = std::string("C:\\") + kProbeName;
    const ScopeExit removeProbe([&] { DeleteFileA(probe.c_str()); });
    for (const char* text : {"C:\\", "c:"}) {
        SCOPED_TRACE(text);
        host.folder = text;
        host.events.clear();
        command();
        EXPECT_EQ(host.events, Lines{installRefusal("C:\\", "the root of a drive", "C:\\Ship Planner")});
        EXPECT_FALSE(std::filesystem::exists(probe));
        EXPECT_FALSE(state.installRunning);
    }
}

TEST_F(ProtectedFolderRefusal, TheNoticeOffersTheProductsNameWithoutADefaultFolder) {
    writePackageFile();
    state.defaultFolder.clear();
    host.folder = folder();
    command();
    EXPECT_EQ(host.events, Lines{installRefusal(folder(), "a system folder", folder() + "\\Vantrim")});
}

TEST_F(ProtectedFolderRefusal, TheRestoreRefusesBeforeItAsksErasesOrWrites) {
    const std::string d = folder() + "\\";
    writeArchive({folder(), {{d + "a.txt", kStamp, 0, bytesOf("from the backup")}, {d + "c.txt", kStamp, 0, bytesOf("c")}}});
    const Files before = files();
    const std::string notice = restoreRefusal(folder(), "a system folder", folder() + "\\Ship Planner");

    host.questionAnswers = {6, 6, 6};
    state.log.clear();
    state.log.push_back("earlier");
    restoreCommand(state, host);
    EXPECT_EQ(host.events, (Lines{"restore shown", "restore shown", notice}));
    EXPECT_TRUE(state.log.empty());
    EXPECT_EQ(files(), before);

    // The run on its own, as the command starts it after its question.
    host.events.clear();
    restoreRun(state, host);
    EXPECT_EQ(host.events, (Lines{"restore shown", "restore shown", "cursor hourglass", notice, "cursor default"}));
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(std::filesystem::exists(archivePath()));
}

// No answer is scripted: a restore that failed to refuse would be told No at its question.
TEST_F(ProtectedFolderRefusal, TheRestoreRefusesADriveRootOrAShareRoot) {
    const struct {
        std::string folder, record, shown, own;
    } cases[] = {
        {"c:", "c:\\a.txt", "C:\\", "C:\\Ship Planner"},
        {"\\\\server\\share\\", "\\\\server\\share\\a.txt", "\\\\server\\share",
         "\\\\server\\share\\Ship Planner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        host.folder = c.folder;
        writeArchive({c.folder, {{c.record, kStamp, 0, bytesOf("x")}}});
        const ScopeExit removeIt([&] { removeArchive(); });
        host.events.clear();
        restoreCommand(state, host);
        EXPECT_EQ(host.events, (Lines{"restore shown", "restore shown",
                                      restoreRefusal(c.shown, "the root of a drive", c.own)}));
    }
}

// What the refusal must not stop: a folder of its own below the system folder.
TEST_F(ProtectedFolderRefusal, AFolderOfItsOwnBelowASystemFolderIsInstalledInto) {
    host.folder = folder() + "\\Ship Planner";
    host.questionAnswers = {7};
    writePackageFile();
    command();
    EXPECT_TRUE(host.only("notice").empty());
    EXPECT_EQ(TempFolder::read(host.folder + "\\" + kProbeName), "new");
    EXPECT_EQ(state.installFolder, folder() + "\\Ship Planner");
}

} // namespace
} // namespace vantrim::testing

namespace vantrim::testing {
namespace {

// A system folder under another name is refused as what it is, and the notice names both: a
// link to it (made on Wine's Unix side, as Windows' own junctions such as "C:\Users\All Users"
// lead to ProgramData), and a drive mapped onto drive C, as subst makes one.
TEST_F(ProtectedFolderRefusal, ASystemFolderUnderAnotherNameIsRefusedAsWhatItIs) {
    writePackageFile();
    const std::string unixDir = unixPathOf(dir.path());
    const std::string unixC = unixPathOf("C:\\");
    ASSERT_FALSE(unixDir.empty());
    unixShell("ln -s '" + unixPathOf(folder()) + "' '" + unixDir + "/Linked'");
    // Removed from the Unix side too: the C++ library here would remove through it.
    const ScopeExit unlink([&] { unixShell("rm -f '" + unixDir + "/Linked'"); });
    // A drive letter that no drive of the prefix has, mapped onto drive C.
    char letter = 0;
    for (char c = 'P'; c <= 'Y' && !letter; ++c)
        if (GetDriveTypeA((std::string(1, c) + ":\\").c_str()) == DRIVE_NO_ROOT_DIR) letter = c;
    ASSERT_NE(letter, 0);
    const std::string mapped = unixC.substr(0, unixC.rfind('/', unixC.size() - 2)) + "/" +
                               static_cast<char>(letter - 'A' + 'a') + ":";
    unixShell("ln -s ../drive_c '" + mapped + "'");
    const ScopeExit unmap([&] { unixShell("rm -f '" + mapped + "'"); });
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string windowsOnMapped = std::string(1, letter) + std::string(windows).substr(1);

    const auto refusal = [](const std::string& text, const std::string& really) {
        return "notice Vantrim cannot be installed in \"" + text + "\" (which is \"" + really +
               "\"), because it is a system folder: Vantrim's files would lie loose among everything else in it, and "
               "restoring a backup would erase all of it. Please choose a folder of its own below it, for example \"" +
               text + "\\Ship Planner\".";
    };
    const struct {
        std::string text;
        std::string notice;
    } cases[] = {
        {dir.path() + "\\Linked", refusal(dir.path() + "\\Linked", folder())},
        {windowsOnMapped, refusal(windowsOnMapped, windows)},
    };
    const Files before = files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        host.folder = c.text;
        host.events.clear();
        command();
        EXPECT_EQ(host.events, Lines{c.notice});
        EXPECT_EQ(files(), before);
        EXPECT_FALSE(state.installRunning);
    }
}

} // namespace
} // namespace vantrim::testing
