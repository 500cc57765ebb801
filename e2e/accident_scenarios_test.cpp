// What a person does by accident, and what the installer makes of it before it changes
// anything: a second SETUP.EXE started from another folder, a folder text that cannot be a
// folder, one typed with forward slashes, and the product still running during an update or
// a restore.
#include <filesystem>

#include "e2e/driver/input.h"
#include "e2e/fixtures/build_tree.h"
#include "e2e/fixtures/folder_state.h"
#include "e2e/fixtures/user_places.h"
#include "e2e/releases.h"
#include "e2e/scenario.h"

namespace vantrim::e2e {
namespace {

// Each text is compared in full with the message the installer shows, so breaks and spelling stay
// exactly as the installer writes them.
const std::string kInstalled =
    "Installation completed successfully!\n\n\rDo you wish to view the log generated during installation?";
const std::string kBackupDone = "Backup operation completed. Do you wish to view the log generated during backup?";
const std::string kFailed = "Installation FAILED. Unknown problem occured.";

// The same two paths in both releases, with different contents and stamps a year apart, so a
// comparison by filesBelow tells by content and stamp which release a folder holds.
std::vector<FileState> oldRelease() {
    const std::uint32_t kOld = stampOf(2024, 1, 2, 3, 4, 6);
    return {{"Readme.txt", "Vantrim 1.0", kOld}, {"bin\\Vantrim.exe", "MZ vantrim 1.0", kOld}};
}
std::vector<FileState> newRelease() {
    const std::uint32_t kNew = stampOf(2025, 1, 2, 3, 4, 6);
    return {{"Readme.txt", "Vantrim 2.0", kNew}, {"bin\\Vantrim.exe", "MZ vantrim 2.0", kNew}};
}

// A program of its own that holds a file as the running product holds its program file.
class FileHolder {
public:
    // READY: a file, outside the folders a scenario compares, that the holder creates once it
    // holds PATH.
    FileHolder(const std::string& path, std::string ready)
        : ready_(std::move(ready)),
          program_(buildTree() + "\\e2e\\hold_file.exe", {}, "\"" + path + "\" \"" + ready_ + "\"") {
        // Blocks until the helper has created READY, so the scenario goes on only once PATH is
        // really held; READY lies outside the compared folders, so it never shows in filesBelow.
        program_.waitUntil("the file held by another program", [&] { return std::filesystem::exists(ready_); });
    }

private:
    std::string ready_;
    // Declared after ready_ because its command line is built from ready_, and members are
    // initialised in the order they are declared.
    Program program_;   // ended when the holder goes
};

class TwoCopies : public Scenario {
protected:
    // Each fixture gets its own SETUP.EXE name.
    TwoCopies() : Scenario({}, "Vantrim two copies.exe") {}
};

TEST_F(TwoCopies, TheSecondStartedFromAnotherFolderShowsTheFirstAndEnds) {
    package(settings(installFolder, 0, ""), newRelease());
    // The second copy runs from a folder of its own, with its own copy of the package beside it,
    // so it cannot be the first copy's folder that it finds.
    const std::string other = file("downloads");
    placeSetup(other);
    std::filesystem::copy_file(packagePath(), other + "\\SetupData.vtz");

    SetupProgram first = start();
    MainWindow main(first);
    // Minimised first so the second copy's effect can be seen: it has to restore the first window
    // and bring it to the front, not just leave it alone.
    main.pressMinimiseBox();
    first.waitUntil("the main window minimised", [&] { return main.minimised(); });

    SetupProgram second(other);
    // The second copy ends by itself with code 0 and asks nothing.
    EXPECT_EQ(second.waitForEnd(), 0u);
    first.waitUntil("the first window restored and in front",
                    [&] { return !main.minimised() && GetForegroundWindow() == main.window().handle(); });
    EXPECT_TRUE(first.running());
    main.pressClose();
    EXPECT_EQ(first.waitForEnd(), 0u);
}

class FolderTexts : public Scenario {
protected:
    FolderTexts() : Scenario({}, "Vantrim folder texts.exe") {}
};

// Covers four refusals: a forbidden character, a device name, trailing blanks and a text with no
// drive.
TEST_F(FolderTexts, ATextThatCannotBeAFolderIsRefusedAndNothingIsMade) {
    package(settings(installFolder, 0, ""), newRelease());
    const std::string tools = file("Tools");
    SetupProgram setup = start();
    MainWindow main(setup);
    const struct {
        std::string text;
        std::string notice;
    } cases[] = {
        {tools + "\\Van<trim", "The folder name \"Van<trim\" cannot hold the character \"<\"."},
        {tools + "\\CON\\Vantrim", "The folder name \"CON\" cannot be used: Windows keeps the name CON for a device."},
        {tools + "\\Vantrim  ",
         "The folder name \"Vantrim  \" ends with a blank, which Windows drops from the end of a name."},
        {"Vantrim", "The folder \"Vantrim\" does not say on which drive it lies. Please give it in full, as in "
                    "\"C:\\Tools\\Vantrim\"."},
    };
    // One window serves every case: typeFolder replaces the text each time, and each refusal has
    // to be acknowledged before the next Install.
    for (const auto& c : cases) {
        main.typeFolder(c.text);
        main.pressInstall();
        acknowledgeNotice(setup, c.notice);
        EXPECT_FALSE(std::filesystem::exists(tools)) << c.text;   // not even the parent
    }
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
}

TEST_F(FolderTexts, ForwardSlashesBecomeBackslashesAndTheBackupRestoresTheEarlierRelease) {
    writeFiles(installFolder, oldRelease());
    package(settings(installFolder, 0, ""), newRelease());
    // The same folder typed with forward slashes, as in C:/Tools/Vantrim.
    std::string typed = installFolder;
    std::replace(typed.begin(), typed.end(), '\\', '/');
    SetupProgram setup = start();
    MainWindow main(setup);
    main.typeFolder(typed);
    main.pressInstall();
    // The folder holds the old release, so the backup is reported first, and only then is the
    // install's own question asked.
    answerQuestion(setup, kBackupDone, Answer::No);
    answerQuestion(setup, kInstalled, Answer::No);
    EXPECT_EQ(main.folderBox().text(), installFolder);   // the box shows the folder as used
    EXPECT_EQ(filesBelow(installFolder), newRelease());

    setup.waitUntil("\"Restore backup\" shown", [&] { return main.restoreButton().visible(); });
    main.pressRestore();
    const UiWindow confirmation = setup.window("TMessageForm", Caption::exactly("Confirm"));
    const std::string asked = confirmation.children("VantrimLabel").at(0).text();
    // rfind from position 0 equals 0 only when asked starts with this sentence; the rest of the
    // confirmation is not checked.
    EXPECT_EQ(asked.rfind("Existing backup was made for \"" + installFolder + "\".", 0), 0u) << asked;
    confirmation.child("Button", "&Yes").click();
    setup.waitUntilGone(confirmation);
    // The folder now holds the new release, so the restore asks before erasing it; Yes lets it
    // replace the folder with the backup.
    answerQuestion(setup,
                   "WARNING: Directory \"" + installFolder +
                       "\" already exists.\n\rDo you wish to ERASE its content, and replace it with the content of "
                       "the backup?",
                   Answer::Yes);
    answerQuestion(setup, "Restore operation completed. Do you wish to view the log generated during restore?",
                   Answer::No);
    // The backup made before the slashed install restores the earlier release, which shows the
    // backup was taken of the folder actually used.
    EXPECT_EQ(filesBelow(installFolder), oldRelease());
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
}

class ProductRunning : public Scenario {
protected:
    ProductRunning() : Scenario({}, "Vantrim product running.exe") {}
};

TEST_F(ProductRunning, AnUpdateIsRefusedNamingTheFileAndChangesNothing) {
    writeFiles(installFolder, oldRelease());
    package(settings(installFolder, 0, ""), newRelease());
    const std::string program = installFolder + "\\bin\\Vantrim.exe";
    // Held before SETUP.EXE starts, so the file is already in use when Install is pressed.
    const FileHolder holder(program, file("held"));
    SetupProgram setup = start();
    MainWindow main(setup);
    // With the backup off, the install goes straight to the check of files in use.
    main.setBackup(false);
    main.pressInstall();
    const std::string refusal = "The file \"" + program +
                                "\" is in use by another program, and the install must change it. Nothing has been "
                                "changed. Please close that program and press Install again.";
    // Two notices come in turn: the refusal that names the file, then the general failure.
    acknowledgeNotice(setup, "ERROR: " + refusal);
    acknowledgeNotice(setup, kFailed);
    {
        LogViewer viewer(setup);
        // The log holds only the unpacking line and the error, so nothing was written after the
        // check found the file in use.
        EXPECT_EQ(viewer.lines(), (std::vector<std::string>{" Unpacking compressed data .. ", " ERROR: " + refusal}));
        viewer.close();
    }
    // The old release is left untouched.
    EXPECT_EQ(filesBelow(installFolder), oldRelease());
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
}

TEST_F(ProductRunning, ARestoreIsRefusedNamingTheFileAndErasesNothing) {
    writeFiles(installFolder, oldRelease());
    package(settings(installFolder, 0, ""), newRelease());
    SetupProgram setup = start();
    MainWindow main(setup);
    main.pressInstall();   // with a backup of the old release
    answerQuestion(setup, kBackupDone, Answer::No);
    answerQuestion(setup, kInstalled, Answer::No);
    const std::string program = installFolder + "\\bin\\Vantrim.exe";
    // Held only after the install, so the file in use is the new release's program, which the
    // restore would have to erase.
    const FileHolder holder(program, file("held"));

    setup.waitUntil("\"Restore backup\" shown", [&] { return main.restoreButton().visible(); });
    main.pressRestore();
    const UiWindow confirmation = setup.window("TMessageForm", Caption::exactly("Confirm"));
    confirmation.child("Button", "&Yes").click();
    setup.waitUntilGone(confirmation);
    // The restore is refused after its confirmation but before the erase warning, so no ERASE
    // question is asked.
    acknowledgeNotice(setup, "The backup is not restored: the file \"" + program +
                                 "\" is in use by another program, and the restore must erase it. Nothing has been "
                                 "erased. Please close that program and press \"Restore backup\" again.");
    // The new release is still in place: the refusal erased nothing.
    EXPECT_EQ(filesBelow(installFolder), newRelease());
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
}

} // namespace
} // namespace vantrim::e2e
