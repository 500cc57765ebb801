// An install refuses, before it changes anything (the backup included), when a file that it
// would replace, rename or remove is held by another program, naming the file and asking to
// close the program and press Install again. A file that it leaves as it is may be held.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <map>

#include "base/unique_resource.h"
#include "engine/install/install_command.h"
#include "engine/tests/backup_fixture.h"

namespace vantrim::testing {
namespace {

using Lines = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

HANDLE invalidHandle() { return INVALID_HANDLE_VALUE; }
using Held = UniqueResource<HANDLE, CloseHandle, invalidHandle>;

// Opened as a running program holds its own files: read, others allowed to read.
Held hold(const std::string& path, DWORD share = FILE_SHARE_READ) {
    Held held(CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(held) << path << " " << GetLastError();
    return held;
}

class FilesInUse : public BackupFixture {
protected:
    FilesInUse() {
        state.installFolder.clear();
        host.backup = true;
        host.questionAnswers = {kResultNo, kResultNo};
        make("Vantrim.exe", "old program");
        make("Vantrim.ini", "old settings");
        make("Vantrim.ini.bak", "older settings");
        make("Notes.txt", "my notes");
        make("Old\\legacy.dll", "old library");
        package.entries = {entry(0, "", "Vantrim.exe", "new program"), entry(1, "", "Vantrim.ini", "new settings"),
                           entry(2, "", "Notes.txt", "new notes"), entry(0, "Data", "ship.dat", "new data")};
        package.removal = {"Old\\*.dll"};
        writePackageFile();
    }
    Files files() const {
        Files found;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder()))
            found[e.path().string()] = e.is_regular_file() ? TempFolder::read(e.path().string()) : "<folder>";
        return found;
    }
    void command() { installCommand(state, host, dir.path() + "\\", options); }
};

std::string inUse(const std::string& path) {
    return "The file \"" + path + "\" is in use by another program, and the install must change it. Nothing has "
           "been changed. Please close that program and press Install again.";
}

TEST_F(FilesInUse, AHeldFileThatTheInstallWouldChangeIsRefusedBeforeAnyChange) {
    const std::string f = folder() + "\\";
    const struct {
        const char* what;
        std::string held;
        DWORD share;
    } cases[] = {
        {"a file written over", f + "Vantrim.exe", FILE_SHARE_READ},
        {"a file written over, held for reading by a program that lets others write", f + "Vantrim.exe",
         FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"a file kept as .bak", f + "Vantrim.ini", FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"the older .bak that it replaces", f + "Vantrim.ini.bak", FILE_SHARE_READ},
        {"a file of the removal list", f + "Old\\legacy.dll", FILE_SHARE_READ},
    };
    const Files before = files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.events.clear();
        {
            const Held held = hold(c.held, c.share);
            command();
        }
        EXPECT_EQ(host.only("notice"), (Lines{"notice ERROR: " + inUse(c.held),
                                              "notice Installation FAILED. Unknown problem occured."}));
        EXPECT_EQ(state.log.back(), " ERROR: " + inUse(c.held));
        EXPECT_EQ(files(), before);                                  // nothing deleted, renamed or written
        EXPECT_FALSE(std::filesystem::exists(archivePath()));        // and nothing backed up
    }
}

// A folder where the install writes a file, or where it keeps the old one as ".bak", would stop
// the run half-way; it is refused before anything changes.
TEST_F(FilesInUse, AFolderInAFilesPlaceIsRefusedBeforeAnyChange) {
    const std::string f = folder() + "\\";
    const struct {
        const char* what;
        std::string path;   // made a folder
        std::string refusal;
    } cases[] = {
        {"where a file is written", f + "Data\\ship.dat",
         "The package writes the file \"" + f + "Data\\ship.dat\", but a folder of that name is there. Nothing has been "
         "changed. Please move or rename the folder \"" + f + "Data\\ship.dat\" and press Install again."},
        {"where the old file is kept as .bak", f + "Vantrim.ini.bak",
         "The install must change the file \"" + f + "Vantrim.ini.bak\", and it cannot: Access denied. Nothing has "
         "been changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(c.path);
        std::filesystem::create_directories(c.path + "\\inside");
        const Files before = files();
        host.events.clear();
        command();
        const std::string& refusal = c.refusal;
        EXPECT_EQ(host.only("notice"),
                  (Lines{"notice ERROR: " + refusal, "notice Installation FAILED. Unknown problem occured."}));
        EXPECT_EQ(state.log.back(), " ERROR: " + refusal);
        EXPECT_EQ(files(), before);
        EXPECT_FALSE(std::filesystem::exists(archivePath()));
        std::filesystem::remove_all(c.path);
    }
}

TEST_F(FilesInUse, AHeldFileThatTheInstallLeavesAloneIsNoHindrance) {
    const Held held = hold(folder() + "\\Notes.txt");   // kept as it is: action 2
    command();
    EXPECT_EQ(host.only("notice"), Lines{});
    EXPECT_EQ(TempFolder::read(folder() + "\\Vantrim.exe"), "new program");
    EXPECT_EQ(TempFolder::read(folder() + "\\Notes.txt"), "my notes");
}

} // namespace
} // namespace vantrim::testing
