// The folder chooser as a person uses it, with the mouse: "Change", a folder picked in the
// tree by clicks on its items and expand buttons, then OK or Cancel; and what the install
// then does with the folder box's text, checked on the disk. And with the keyboard alone:
// Tab to Change, Space, arrows in the tree, Tab round the chooser, Enter or Escape.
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

// The parts of a folder's path below its drive: "C:\a\b" gives "a" and "b".
std::vector<std::string> foldersOf(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = path.find('\\');
    while (start != std::string::npos) {
        const std::size_t end = path.find('\\', start + 1);
        const std::string part = path.substr(start + 1, end == std::string::npos ? end : end - start - 1);
        if (!part.empty()) parts.push_back(part);
        start = end;
    }
    return parts;
}

// The drive's item at the top of the tree: the shell names a drive by its letter, alone or
// after a label ("Local Disk (C:)").
std::string driveItem(const TreeView& tree, char letter) {
    const std::string drive = std::string(1, letter) + ":";
    for (HTREEITEM item : tree.children()) {
        const std::string text = tree.text(item);
        if (text == drive || text == drive + "\\" || text.find("(" + drive + ")") != std::string::npos) return text;
    }
    throw DriverError("No item for drive " + drive + " at the top of the tree; it shows:\n" + tree.describeShown());
}

// The items from the drive's down to the folder's, as a person reads them in the tree.
std::vector<std::string> treePathOf(const TreeView& tree, const std::string& folder) {
    std::vector<std::string> names = {driveItem(tree, folder.front())};
    for (const std::string& part : foldersOf(folder)) names.push_back(part);
    return names;
}

std::string nameOf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

// A package whose default folder lies in the scenario's own folder and does not exist yet, so
// that the chooser opens on the scenario's folder; a folder to pick lies two levels below it.
class ChooserScenario : public Scenario {
protected:
    explicit ChooserScenario(const std::string& shortcut, std::string folder = {})
        : Scenario(std::move(folder), shortcut) {}

    void SetUp() override {
        std::filesystem::create_directories(picked());
        package(settings(defaultFolder(), 0, kReleaseSettings), firstRelease());
    }

    std::string defaultFolder() const { return file("Default\\Vantrim"); }
    std::string picked() const { return file("Fleet\\Vantrim"); }

    // Opens the chooser with "Change" and checks that it shows the scenario's folder, the
    // nearest one of the folder box's path that exists.
    FolderChooser openChooser(SetupProgram& setup, const MainWindow& main) const {
        main.pressChange();
        FolderChooser chooser(setup);
        const TreeView tree = chooser.tree();
        EXPECT_EQ(chooser.path(), work_.path());
        EXPECT_EQ(tree.text(tree.selection()), nameOf(work_.path())) << tree.describeShown();
        return chooser;
    }

    // Picks `folder` in the tree: its closed items opened with their expand buttons, then a
    // click on its name.
    static void pick(const FolderChooser& chooser, const std::string& folder) {
        const TreeView tree = chooser.tree();
        tree.pick(treePathOf(tree, folder));
        chooser.waitForPath(folder);
    }
};

class ChooseFolder : public ChooserScenario {
protected:
    ChooseFolder() : ChooserScenario("Vantrim chooser pick.exe") {}
};

TEST_F(ChooseFolder, PickedWithClicksAndOkIsWhereTheInstallGoes) {
    SetupProgram setup = start();
    MainWindow main(setup);
    ASSERT_EQ(main.folderBox().text(), defaultFolder());
    const FolderChooser chooser = openChooser(setup, main);
    pick(chooser, picked());
    chooser.pressOk();
    setup.waitUntil("the folder box showing the picked folder", [&] { return main.folderBox().text() == picked(); });

    main.pressInstall();
    // The picked folder exists (empty), so the ticked backup runs first and finds nothing.
    answerQuestion(setup, kBackupDone, Answer::No);
    answerQuestion(setup, kInstalled, Answer::No);
    EXPECT_EQ(filesBelow(picked()), firstRelease());
    EXPECT_FALSE(std::filesystem::exists(file("Default"))) << "the default folder was not the one chosen";
    EXPECT_EQ(shortcutTarget(desktopLink()), picked() + "\\bin\\Vantrim.exe");
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
}

class CancelChooser : public ChooserScenario {
protected:
    CancelChooser() : ChooserScenario("Vantrim chooser cancel.exe") {}
};

TEST_F(CancelChooser, LeavesTheTypedFolderInTheBoxAndTheInstallThere) {
    const std::string typed = file("Typed\\Vantrim");
    SetupProgram setup = start();
    MainWindow main(setup);
    main.typeFolder(typed);
    const FolderChooser chooser = openChooser(setup, main);
    pick(chooser, picked());
    chooser.pressCancel();
    EXPECT_EQ(main.folderBox().text(), typed);

    main.pressInstall();
    answerQuestion(setup, kInstalled, Answer::No);
    EXPECT_EQ(filesBelow(typed), firstRelease());
    EXPECT_TRUE(filesBelow(picked()).empty()) << "the folder picked before Cancel got files";
    EXPECT_EQ(shortcutTarget(desktopLink()), typed + "\\bin\\Vantrim.exe");
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
}

// OK on Program Files itself gives a folder of the product's own below it, named as the
// package's default folder ends; the install goes there and nothing goes loose into Program
// Files. The install folder is the scenario's: the base removes it at the end.
class ChooseProgramFiles : public ChooserScenario {
protected:
    ChooseProgramFiles() : ChooserScenario("Vantrim chooser program files.exe", "C:\\Program Files\\Vantrim Chooser Own") {}

    void SetUp() override { package(settings("{program files}\\Vantrim Chooser Own", 0, kReleaseSettings), firstRelease()); }
};

TEST_F(ChooseProgramFiles, GivesAFolderOfItsOwnBelowIt) {
    SetupProgram setup = start();
    MainWindow main(setup);
    ASSERT_EQ(main.folderBox().text(), installFolder);
    // Another folder typed first, so that the box's text after OK tells the chooser's own
    // folder from the default one.
    main.typeFolder(file("Elsewhere"));
    const FolderChooser chooser = openChooser(setup, main);
    const TreeView tree = chooser.tree();
    tree.clickText(tree.child(nullptr, driveItem(tree, 'C')));
    chooser.waitForPath("C:\\");
    pick(chooser, "C:\\Program Files");
    chooser.pressOk();
    setup.waitUntil("the folder box showing a folder below Program Files",
                    [&] { return main.folderBox().text() == "C:\\Program Files\\Vantrim Chooser Own"; });

    main.pressInstall();
    answerQuestion(setup, kInstalled, Answer::No);
    EXPECT_EQ(filesBelow(installFolder), firstRelease());
    for (const char* loose : {"Readme.txt", "Vantrim.ini", "bin", "Data", "Docs"})
        EXPECT_FALSE(std::filesystem::exists(std::string("C:\\Program Files\\") + loose)) << loose;
    EXPECT_EQ(shortcutTarget(desktopLink()), installFolder + "\\bin\\Vantrim.exe");
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
}

class ChooseByKeyboard : public ChooserScenario {
protected:
    ChooseByKeyboard() : ChooserScenario("Vantrim chooser keyboard.exe") {}

    // Tab from the folder box to Change and Space on it: the chooser opens with the focus in
    // its tree, on the scenario's folder.
    FolderChooser openByKeyboard(SetupProgram& setup, const MainWindow& main) const {
        input::bringToFront(main.window().handle());
        const UiWindow change = main.changeButton();
        if (!change.focused()) {
            main.folderBox().click();
            main.folderBox().waitUntilFocused();
            input::key(VK_TAB);
            setup.waitUntil("the focus on Change", [&] { return change.focused(); });
        }
        input::key(VK_SPACE);
        FolderChooser chooser(setup);
        input::bringToFront(chooser.window().handle());
        setup.waitUntil("the focus in the chooser's tree", [&] { return chooser.tree().window().focused(); });
        EXPECT_EQ(chooser.path(), work_.path());
        return chooser;
    }

    // The chooser opens with the scenario's folder selected and open: Down goes to its first
    // folder, "Fleet" (before "product" and "shipped"), Right opens that, Down goes to its one
    // folder, "Vantrim".
    void walkToPicked(const FolderChooser& chooser) const {
        for (const WORD key : {VK_DOWN, VK_RIGHT, VK_DOWN}) input::key(key);
        chooser.waitForPath(picked());
    }
};

TEST_F(ChooseByKeyboard, ArrowsPickTabGoesRoundEscapeCancelsAndEnterConfirms) {
    SetupProgram setup = start();
    MainWindow main(setup);
    ASSERT_EQ(main.folderBox().text(), defaultFolder());
    {
        const FolderChooser chooser = openByKeyboard(setup, main);
        walkToPicked(chooser);
        const UiWindow ok = chooser.window().child("Button", "OK"), cancel = chooser.window().child("Button", "Cancel"),
                       path = chooser.window().children("Edit").front(), tree = chooser.tree().window();
        for (const UiWindow& next : {ok, cancel, path, tree}) {
            input::key(VK_TAB);
            setup.waitUntil("the focus on the next of the chooser's controls", [&] { return next.focused(); });
        }
        input::key(VK_ESCAPE);
        setup.waitUntilGone(chooser.window());
        EXPECT_EQ(main.folderBox().text(), defaultFolder()) << "Escape changed nothing";
    }
    {
        const FolderChooser chooser = openByKeyboard(setup, main);
        walkToPicked(chooser);
        input::key(VK_RETURN);
        setup.waitUntilGone(chooser.window());
        setup.waitUntil("the folder box showing the picked folder", [&] { return main.folderBox().text() == picked(); });
    }
    input::bringToFront(main.window().handle());
    input::key(VK_ESCAPE);
    EXPECT_EQ(setup.waitForEnd(), 0u);
}

} // namespace
} // namespace vantrim::e2e
