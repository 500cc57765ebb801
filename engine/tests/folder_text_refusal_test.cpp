// A folder text that cannot name a folder is refused before anything is backed up, made or
// written, with a notice that names the part and the cause and the same as an " ERROR: " line
// in the install log; a text with forward slashes is used with backslashes, the backup archive
// included, so that the backup can be restored.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/backup/restore.h"
#include "engine/install/install_command.h"
#include "engine/shell/folder_text.h"
#include "engine/tests/backup_fixture.h"

namespace vantrim::testing {
namespace {

using Lines = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

// A drive letter that this PC does not have, from the end of the alphabet.
std::string missingDrive() {
    // GetLogicalDrives sets bit 0 for A:, so letter - 'A' picks the letter's bit; for Q: that is
    // bit 16.
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Q'; letter <= 'Y'; ++letter)
        if (!(drives & (1u << (letter - 'A')))) return std::string(1, letter) + ":";
    // With every letter from Q: to Y: in use, the test is failed here, and the Q: returned then
    // names a drive that exists.
    ADD_FAILURE() << "every drive letter from Q: to Y: is taken";
    return "Q:";
}

// Runs the install command with the backup box ticked, so a refusal must come before any backup
// archive is made as well as before any install.
class FolderTextRefusal : public BackupFixture {
protected:
    FolderTextRefusal() {
        // Cleared so that the folder can only come from the folder text given through the host.
        state.installFolder.clear();
        package.entries = {entry(0, "", "Vantrim.exe", "new"), entry(0, "Data", "ship.dat", "new data")};
        host.backup = true;
    }

    // Maps each path under the test folder to its contents, or to "<folder>" for a folder, so
    // comparing two maps shows any folder made, file written or file changed.
    Files files() const {
        Files found;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
            found[e.path().string()] = e.is_regular_file() ? TempFolder::read(e.path().string()) : "<folder>";
        return found;
    }
    void command() { installCommand(state, host, dir.path() + "\\", options); }
};

TEST_F(FolderTextRefusal, ATextThatCannotNameAFolderIsRefusedBeforeAnythingIsMade) {
    // A sound package and an old Vantrim.exe are in place, so each refusal is due to the folder
    // text alone and a backup would have had a file to take.
    writePackageFile();
    make("Vantrim.exe", "old");
    const std::string base = dir.path();
    // A file, not a folder, for the last case, where the text names an existing file.
    dir.write("a file", "not a folder");
    const std::string drive = missingDrive();
    const struct {
        std::string text;
        std::string notice;
    } cases[] = {
        {drive + "\\Vantrim", "There is no drive " + drive + "."},
        {base + "\\Tools\\Van<trim", "The folder name \"Van<trim\" cannot hold the character \"<\"."},
        {base + "\\Tools\\Vantrim?", "The folder name \"Vantrim?\" cannot hold the character \"?\"."},
        {base + "\\Tools\\Van>trim", "The folder name \"Van>trim\" cannot hold the character \">\"."},
        {base + "\\Tools\\Van|trim", "The folder name \"Van|trim\" cannot hold the character \"|\"."},
        {base + "\\Tools\\Van\"trim", "The folder name \"Van\"trim\" cannot hold the character \"\"\"."},
        {base + "\\Tools\\Van*", "The folder name \"Van*\" cannot hold the character \"*\"."},
        {base + "\\Tools\\a:b\\Vantrim", "The folder name \"a:b\" cannot hold the character \":\"."},
        {base + "\\Tools\\Van\ttrim", "The folder name \"Van\ttrim\" cannot hold a control character."},
        {base + "\\Tools\\CON\\Vantrim",
         "The folder name \"CON\" cannot be used: Windows keeps the name CON for a device."},
        {base + "\\Tools\\nul.txt\\Vantrim",
         "The folder name \"nul.txt\" cannot be used: Windows keeps the name NUL for a device."},
        {base + "\\Tools\\Com7",
         "The folder name \"Com7\" cannot be used: Windows keeps the name COM7 for a device."},
        {base + "\\Tools\\LPT1.old",
         "The folder name \"LPT1.old\" cannot be used: Windows keeps the name LPT1 for a device."},
        {base + "\\Tools\\Vantrim  ",
         "The folder name \"Vantrim  \" ends with a blank, which Windows drops from the end of a name."},
        {base + "\\Tools.\\Vantrim",
         "The folder name \"Tools.\" ends with a dot, which Windows drops from the end of a name."},
        {"Vantrim",
         "The folder \"Vantrim\" does not say on which drive it lies. Please give it in full, as in "
         "\"C:\\Tools\\Vantrim\"."},
        {"C:Vantrim",
         "The folder \"C:Vantrim\" does not say on which drive it lies. Please give it in full, as in "
         "\"C:\\Tools\\Vantrim\"."},
        {"\\Tools\\Vantrim",
         "The folder \"\\Tools\\Vantrim\" does not say on which drive it lies. Please give it in full, as in "
         "\"C:\\Tools\\Vantrim\"."},
        {"\\\\vantrim-no-such-server\\share\\Vantrim",
         "The network folder \"\\\\vantrim-no-such-server\\share\" cannot be reached."},
        {"\\\\server", "The network folder \"\\\\server\" names no server and shared folder, as in "
                       "\"\\\\server\\share\"."},
        {"", "No folder is given. Please choose the folder to install Vantrim in."},
        {base + "\\Tools\\..\\Vantrim",
         "The folder name \"..\" stands for a folder by where it is, not by name. Please give the folder by its names "
         "alone, as in \"C:\\Tools\\Vantrim\"."},
        {base + "\\x\\.\\y",
         "The folder name \".\" stands for a folder by where it is, not by name. Please give the folder by its names "
         "alone, as in \"C:\\Tools\\Vantrim\"."},
        {"\\\\?\\" + base + "\\Vantrim",
         "The folder \"\\\\?\\" + base + "\\Vantrim\" begins with \"\\\\?\\\", a form that programs use, not people. "
         "Please give the folder as in \"C:\\Tools\\Vantrim\"."},
        {"\\\\.\\" + base + "\\Vantrim",
         "The folder \"\\\\.\\" + base + "\\Vantrim\" begins with \"\\\\.\\\", a form that programs use, not people. "
         "Please give the folder as in \"C:\\Tools\\Vantrim\"."},
        {base + "\\Tools\\CONIN$",
         "The folder name \"CONIN$\" cannot be used: Windows keeps the name CONIN$ for a device."},
        {base + "\\Tools\\conout$.x",
         "The folder name \"conout$.x\" cannot be used: Windows keeps the name CONOUT$ for a device."},
        {base + "\\Tools\\CLOCK$\\Vantrim",
         "The folder name \"CLOCK$\" cannot be used: Windows keeps the name CLOCK$ for a device."},
        {base + "\\Tools\\COM\xB9",
         "The folder name \"COM\xB9\" cannot be used: Windows keeps the name COM\xB9 for a device."},
        {base + "\\Tools\\lpt\xB2.log",
         "The folder name \"lpt\xB2.log\" cannot be used: Windows keeps the name LPT\xB2 for a device."},
        {base + "\\a file", "\"" + base + "\\a file\" is a file, not a folder. Please choose a folder."},
    };
    // Taken once; since every case must leave the same map, a case that wrote anything also fails
    // every case after it.
    const Files before = files();
    for (const auto& c : cases) {
        host.events.clear();
        host.folder = c.text;
        state.log.clear();
        // A line seeded before each press shows through the expected log that the refusal replaces
        // the earlier log with its own single line.
        state.log.push_back("from before");
        command();
        // The notice is the only event: no folder shown, no question asked.
        EXPECT_EQ(host.events, Lines{"notice " + c.notice}) << c.text;
        EXPECT_EQ(state.log.lines(), Lines{" ERROR: " + c.notice}) << c.text;
        EXPECT_FALSE(state.installRunning) << c.text;
        // With the package present, an old program in place and the box ticked, the command would
        // otherwise make the folder, back up and write.
        EXPECT_EQ(files(), before) << c.text;   // no parent folder made, no file written
    }
}

TEST_F(FolderTextRefusal, SoundTextsAreNotRefused) {
    // Texts near the refused ones that must pass: a trailing or doubled backslash, a name of dots
    // ending in a letter, a device name as only part of a stem such as Console.old, COM0, and a
    // name with a leading blank, a dot and parentheses.
    for (const std::string& text : {dir.path() + "\\Tools\\Vantrim", dir.path() + "\\Tools\\Vantrim\\",
                                   dir.path() + "\\Tools\\...x", dir.path() + "\\Tools\\Console.old\\x",
                                   dir.path() + "\\Tools\\COM0\\x", dir.path() + "\\ Vantrim 2.0 (new)\\x",
                                   dir.path() + "\\Tools\\\\Vantrim"})
        EXPECT_EQ(folderTextFault(text), std::nullopt) << text;
}

TEST_F(FolderTextRefusal, ForwardSlashesBecomeBackslashesAndTheBackupCanBeRestored) {
    writePackageFile();
    make("Vantrim.exe", "old program");
    make("Data\\ship.dat", "old data");
    std::string typed = folder();
    // Every backslash becomes a slash, the one after the drive letter included.
    std::replace(typed.begin(), typed.end(), '\\', '/');
    host.folder = typed;
    host.questionAnswers = {kResultNo, kResultNo};   // no backup log, no install log
    command();
    EXPECT_EQ(host.events.front(), "folder " + folder());   // the box shows the folder as used
    EXPECT_EQ(state.installFolder, folder());
    EXPECT_EQ(TempFolder::read(folder() + "\\Vantrim.exe"), "new");
    // The archive of the text as typed is the archive of the folder with backslashes.
    EXPECT_EQ(archivePathFor(typed), archivePath());
    // The archive must record the folder and every file name with backslashes, or a restore could
    // not match them to the folder on the disk.
    const BackupArchive archive = readArchive();
    EXPECT_EQ(archive.folder, folder());
    for (const auto& record : archive.records) EXPECT_EQ(record.name.find('/'), std::string::npos) << record.name;

    host.folder = typed;   // typed again with slashes, it finds its archive
    host.events.clear();
    // Three answers, taken in order by the restore's questions.
    host.questionAnswers = {kResultYes, kResultYes, kResultNo};
    restoreCommand(state, host);
    // No notice means the restore found the archive and ran.
    EXPECT_EQ(host.only("notice"), Lines{});
    EXPECT_EQ(TempFolder::read(folder() + "\\Vantrim.exe"), "old program");
    EXPECT_EQ(TempFolder::read(folder() + "\\Data\\ship.dat"), "old data");
}

TEST_F(FolderTextRefusal, TheRestoreRefusesAnArchiveForAFolderThatCannotBe) {
    const std::string drive = missingDrive();
    // An archive for a folder on a drive that this PC does not have, holding one small file.
    writeArchive({drive + "\\Vantrim", {{drive + "\\Vantrim\\a.txt", kStamp, 0, bytesOf("x")}}});
    host.questionAnswers = {kResultYes, kResultYes};
    restoreCommand(state, host);
    const std::string text = "The backup made for \"" + drive + "\\Vantrim\" cannot be restored. There is no drive " +
                             drive + ".";
    // The two queued Yes answers are left untaken, as no question event appears.
    EXPECT_EQ(host.events, (Lines{"restore shown", "restore shown", "notice " + text}));   // asks nothing
    // The restore's error line has no leading blank, unlike the install's " ERROR: " lines.
    EXPECT_EQ(state.log.lines(), Lines{"ERROR: " + text});
}

} // namespace
} // namespace vantrim::testing
