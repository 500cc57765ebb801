// What a person who cannot hold a mouse does: Tab and Shift+Tab through the main window and
// the overwrite prompt, Space on the focused box or button, the question boxes' accelerators,
// Enter and Escape in every question box, the notice and the log viewer, and Escape to end the
// program. No step uses the mouse. Keys go through the system's input path to whichever control
// has the focus, so every step also checks where the focus is.
#include <filesystem>

#include "e2e/driver/input.h"
#include "e2e/fixtures/folder_state.h"
#include "e2e/fixtures/user_places.h"
#include "e2e/releases.h"
#include "e2e/scenario.h"

namespace vantrim::e2e {
namespace {

const std::string kInstalled =
    "Installation completed successfully!\n\n\rDo you wish to view the log generated during installation?";
const std::string kBackupDone = "Backup operation completed. Do you wish to view the log generated during backup?";

// Presses a key and waits until the focus is on `target`.
void keyTo(SetupProgram& setup, WORD key, const UiWindow& target, const std::string& name, bool shift = false) {
    if (shift)
        input::chord({VK_SHIFT, key});
    else
        input::key(key);
    setup.waitUntil("the focus on " + name, [&] { return target.focused(); });
}

// The main window's tab order: the folder box, Change, the backup box, Install, Restore backup
// (while it shows), Close, and round again.
class KeyboardInstall : public Scenario {
protected:
    KeyboardInstall() : Scenario({}, "Vantrim keyboard install.exe") {}
};

TEST_F(KeyboardInstall, IntoATypedFolderWithTheKeyboardAlone) {
    package(settings("{program files}\\Vantrim", 0, kReleaseSettings), firstRelease());
    SetupProgram setup = start();
    MainWindow main(setup);
    input::bringToFront(main.window().handle());
    setup.waitUntil("the focus on Install as the window opens", [&] { return main.installButton().focused(); });
    const UiWindow folder = main.folderBox(), change = main.changeButton(), backup = main.backupBox(),
                   install = main.installButton(), close = main.closeButton();
    keyTo(setup, VK_TAB, close, "Close (Restore backup is hidden)");
    keyTo(setup, VK_TAB, folder, "the folder box");
    input::key(VK_HOME);
    input::chord({VK_SHIFT, VK_END});
    input::type(installFolder);
    setup.waitUntil("the typed folder", [&] { return folder.text() == installFolder; });
    keyTo(setup, VK_TAB, change, "Change");
    keyTo(setup, VK_TAB, backup, "the backup box");
    keyTo(setup, VK_TAB, install, "Install");
    input::key(VK_SPACE);

    const UiWindow installed = setup.window("TMessageForm", Caption::exactly("Confirm"));
    EXPECT_EQ(installed.child("VantrimLabel", kInstalled).text(), kInstalled);
    input::bringToFront(installed.handle());
    input::chord({VK_MENU, 'N'});   // Alt+N: "&No", no log
    setup.waitUntilGone(installed);
    EXPECT_EQ(filesBelow(installFolder), firstRelease());
    input::bringToFront(main.window().handle());
    input::key(VK_ESCAPE);
    EXPECT_EQ(setup.waitForEnd(), 0u);
}

class Keyboard : public Scenario {
protected:
    Keyboard() : Scenario({}, "Vantrim keyboard.exe") {}
};

TEST_F(Keyboard, TabSpaceEnterAndEscapeThroughAnUpgradeAndARestore) {
    writeFiles(installFolder, firstRelease());
    const std::vector<FileState> before = filesBelow(installFolder);
    package(settings("{program files}\\Vantrim", 0, kReleaseSettings), secondRelease());
    SetupProgram setup = start();
    MainWindow main(setup);
    input::bringToFront(main.window().handle());
    setup.waitUntil("the focus on Install as the window opens", [&] { return main.installButton().focused(); });

    const UiWindow folder = main.folderBox(), change = main.changeButton(), backup = main.backupBox(),
                   install = main.installButton(), close = main.closeButton();
    keyTo(setup, VK_TAB, close, "Close");
    keyTo(setup, VK_TAB, folder, "the folder box");
    input::key(VK_HOME);
    input::chord({VK_SHIFT, VK_END});
    input::type(installFolder);
    setup.waitUntil("the typed folder", [&] { return folder.text() == installFolder; });
    keyTo(setup, VK_TAB, change, "Change");
    keyTo(setup, VK_TAB, backup, "the backup box");
    keyTo(setup, VK_TAB, change, "Change by Shift+Tab", true);
    keyTo(setup, VK_TAB, folder, "the folder box by Shift+Tab", true);
    keyTo(setup, VK_TAB, close, "Close by Shift+Tab", true);
    keyTo(setup, VK_TAB, install, "Install by Shift+Tab", true);
    keyTo(setup, VK_TAB, backup, "the backup box by Shift+Tab", true);
    input::key(VK_SPACE);
    setup.waitUntil("the backup box unticked by Space", [&] { return !backup.checked(); });
    input::key(VK_SPACE);
    setup.waitUntil("the backup box ticked by Space", [&] { return backup.checked(); });
    keyTo(setup, VK_TAB, install, "Install");
    input::key(VK_RETURN);   // Enter presses the focused button

    const UiWindow done = setup.window("TMessageForm", Caption::exactly("Confirm"));
    input::bringToFront(done.handle());
    input::key('N');   // the accelerator of "&No" alone: no log
    setup.waitUntilGone(done);

    // The overwrite prompt opens on Yes; Tab runs Yes, No, Yes to all, No to all, the box.
    const std::string d = installFolder + "\\Data\\";
    {
        const UiWindow prompt = setup.window("TAskUserForm", Caption::exactly("Please select action .."));
        input::bringToFront(prompt.handle());
        const UiWindow yes = prompt.child("Button", "Yes"), no = prompt.child("Button", "No"),
                       yesToAll = prompt.child("Button", "Yes to all"), noToAll = prompt.child("Button", "No to all"),
                       box = prompt.child("Button", "Create backup of your original file(s)");
        setup.waitUntil("the focus on Yes as the prompt opens", [&] { return yes.focused(); });
        keyTo(setup, VK_TAB, no, "No");
        keyTo(setup, VK_TAB, yesToAll, "Yes to all");
        keyTo(setup, VK_TAB, noToAll, "No to all");
        keyTo(setup, VK_TAB, box, "the prompt's backup box");
        keyTo(setup, VK_TAB, yes, "Yes again");
        keyTo(setup, VK_TAB, box, "the prompt's backup box by Shift+Tab", true);
        input::key(VK_SPACE);
        setup.waitUntil("the prompt's backup box unticked", [&] { return !box.checked(); });
        keyTo(setup, VK_TAB, yes, "Yes");
        keyTo(setup, VK_TAB, no, "No");
        input::key(VK_RETURN);   // charts.db: No
        setup.waitUntilGone(prompt);
    }
    {
        const UiWindow prompt = setup.window("TAskUserForm", Caption::exactly("Please select action .."));
        input::bringToFront(prompt.handle());
        const UiWindow yes = prompt.child("Button", "Yes"), no = prompt.child("Button", "No");
        // Escape does nothing here: the next key still finds the prompt and moves its focus.
        input::key(VK_ESCAPE);
        keyTo(setup, VK_TAB, no, "No after Escape");
        EXPECT_TRUE(prompt.shown());
        keyTo(setup, VK_TAB, yes, "Yes", true);
        input::key(VK_RETURN);   // routes.db: Yes, the old one kept as .bak
        setup.waitUntilGone(prompt);
    }
    {
        const UiWindow prompt = setup.window("TAskUserForm", Caption::exactly("Please select action .."));
        input::bringToFront(prompt.handle());
        const UiWindow yesToAll = prompt.child("Button", "Yes to all");
        keyTo(setup, VK_TAB, prompt.child("Button", "No"), "No");
        keyTo(setup, VK_TAB, yesToAll, "Yes to all");
        input::key(VK_SPACE);   // ships.db and every later one: Yes
        setup.waitUntilGone(prompt);
    }
    const UiWindow installed = setup.window("TMessageForm", Caption::exactly("Confirm"));
    input::bringToFront(installed.handle());
    input::key(VK_RETURN);   // Yes: the log
    {
        LogViewer viewer(setup);
        EXPECT_EQ(viewer.lines().back(), " Finished successfully");
        input::bringToFront(viewer.window().handle());
        input::key(VK_ESCAPE);
        setup.waitUntilGone(viewer.window());
    }
    const auto release = secondRelease();
    const auto of = [&](const std::vector<FileState>& files, const std::string& path) {
        for (const FileState& f : files)
            if (f.path == path) return f;
        throw DriverError("no " + path);
    };
    std::vector<FileState> expected = {of(before, "Data\\charts.db"),
                                       of(release, "Data\\routes.db"),
                                       of(before, "Data\\routes.db"),
                                       of(release, "Data\\ships.db"),
                                       of(before, "Data\\ships.db"),
                                       of(release, "Docs\\Empty.txt"),
                                       of(release, "Docs\\Manual.txt"),
                                       of(release, "Readme.txt"),
                                       of(before, "Vantrim.ini"),
                                       of(release, "bin\\Planner.dll"),
                                       of(before, "bin\\Planner.dll"),
                                       of(release, "bin\\Vantrim.exe")};
    expected[2].path = "Data\\routes.db.bak";
    expected[4].path = "Data\\ships.db.bak";
    expected[10].path = "bin\\Planner.dll.bak";
    EXPECT_EQ(filesBelow(installFolder), sorted(expected));

    // The restore, from the keyboard: Tab from "Install again" to Restore backup; Escape at its
    // first question keeps everything; then Space again and Yes by its accelerator.
    const UiWindow restore = main.restoreButton();
    setup.waitUntil("\"Restore backup\" shown", [&] { return restore.visible(); });
    input::bringToFront(main.window().handle());
    setup.waitUntil("the focus back on Install", [&] { return install.focused(); });
    keyTo(setup, VK_TAB, restore, "Restore backup");
    input::key(VK_SPACE);
    const UiWindow first = setup.window("TMessageForm", Caption::exactly("Confirm"));
    input::bringToFront(first.handle());
    input::key(VK_ESCAPE);
    setup.waitUntilGone(first);
    EXPECT_EQ(filesBelow(installFolder), sorted(expected));
    input::bringToFront(main.window().handle());
    setup.waitUntil("the focus back on Restore backup", [&] { return restore.focused(); });
    input::key(VK_SPACE);
    for (const WORD answer : {WORD('Y'), WORD(VK_RETURN)}) {   // restore it; erase the folder
        const UiWindow box = setup.window("TMessageForm", Caption::exactly("Confirm"));
        input::bringToFront(box.handle());
        input::key(answer);
        setup.waitUntilGone(box);
    }
    const UiWindow restored = setup.window("TMessageForm", Caption::exactly("Confirm"));
    input::bringToFront(restored.handle());
    input::key(VK_ESCAPE);   // no log
    setup.waitUntilGone(restored);
    EXPECT_EQ(filesBelow(installFolder), before);

    // Escape in the main window ends the program.
    input::bringToFront(main.window().handle());
    input::key(VK_ESCAPE);
    EXPECT_EQ(setup.waitForEnd(), 0u);
}

class KeyboardNotice : public Scenario {
protected:
    KeyboardNotice() : Scenario({}, "Vantrim keyboard notice.exe") {}
};

TEST_F(KeyboardNotice, EnterAndEscapeEachCloseTheNotice) {
    SetupProgram setup = start();   // no package beside it
    MainWindow main(setup);
    for (const WORD key : {VK_RETURN, VK_ESCAPE}) {
        input::bringToFront(main.window().handle());
        setup.waitUntil("the focus on Install", [&] { return main.installButton().focused(); });
        input::key(key == VK_RETURN ? VK_SPACE : VK_RETURN);   // Install pressed either way
        const UiWindow notice = setup.window("TMessageForm", Caption::exactly("Vantrim Installer"));
        input::bringToFront(notice.handle());
        input::key(key);
        setup.waitUntilGone(notice);
    }
    input::bringToFront(main.window().handle());
    input::key(VK_ESCAPE);
    EXPECT_EQ(setup.waitForEnd(), 0u);
}

} // namespace
} // namespace vantrim::e2e
