// What a person does with the mouse beyond the plain roads: drags the window by its banner, a
// label and the folder box, minimises and closes it through its title bar during and after an
// install, answers the overwrite prompt with each of its buttons, and scrolls the log viewer
// with the wheel and the scroll bar. Every step goes through the system's input path.
#include <filesystem>

#include "e2e/driver/input.h"
#include "e2e/driver/screenshot.h"
#include "e2e/fixtures/folder_state.h"
#include "e2e/fixtures/user_places.h"
#include "e2e/releases.h"
#include "e2e/scenario.h"

namespace vantrim::e2e {
namespace {

// The question shown when an install ends; each test hands it to answerQuestion before looking at
// the folder.
const std::string kInstalled =
    "Installation completed successfully!\n\n\rDo you wish to view the log generated during installation?";

class Drag : public Scenario {
protected:
    Drag() : Scenario({}, "Vantrim drag.exe") {}
};

// Each grip is dragged by its distance, and the window must move by exactly that much; the backup
// box is then clicked to show the window still takes clicks.
TEST_F(Drag, ByTheBannerALabelAndTheFolderBoxMovesTheWindowAndButtonsStillAnswer) {
    package(settings("{program files}\\Vantrim", 0, kReleaseSettings), firstRelease());
    SetupProgram setup = start();
    MainWindow main(setup);
    main.typeFolder(installFolder);
    screenshot(main.window(), "main-window-folder-box");
    // The name labels failure messages; distance is the drag's x and y offset in pixels.
    struct Grip {
        const char* name;
        UiWindow window;
        POINT distance;
    };
    // The offsets mix signs, so the window moves left, right, up and down over the three drags.
    const Grip grips[] = {
        {"the banner", main.banner(), {60, 40}},
        {"a label", main.label("Current installation path :"), {-90, 25}},
        {"the folder box", main.folderBox(), {45, -70}},
    };
    // Starts from the box's current state, so the first flip asks for a real change.
    bool ticked = main.backupBox().checked();
    for (const Grip& grip : grips) {
        const RECT before = main.place();
        main.drag(grip.window, grip.distance);
        const RECT after = main.place();
        // For the banner, {60, 40} means the left edge moves 60 and the top edge 40.
        EXPECT_EQ(after.left - before.left, grip.distance.x) << grip.name;
        EXPECT_EQ(after.top - before.top, grip.distance.y) << grip.name;
        // Only the drag by the folder box is captured.
        if (grip.window == main.folderBox()) screenshot(main.window(), "main-window-dragged");
        // The next click on a button of the window is answered.
        ticked = !ticked;
        main.setBackup(ticked);
    }
    EXPECT_EQ(main.folderBox().text(), installFolder) << "a drag by the folder box changes nothing in it";
    // Three flips leave the box opposite to how it began, so it is set explicitly before Install.
    main.setBackup(false);
    main.pressInstall();
    answerQuestion(setup, kInstalled, Answer::No);
    // With no backup and a fresh folder, the folder holds exactly the first release.
    EXPECT_EQ(filesBelow(installFolder), firstRelease());
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
}

// Uses pacing 3 in shipPaced; by its comment that is eight entries of three tenths of a second,
// about 2.4 seconds in all, long enough to reach the title bar mid-install.
class TitleBar : public Scenario {
protected:
    TitleBar() : Scenario({}, "Vantrim title bar.exe") {}

    // A paced package: eight entries of three tenths of a second each.
    void shipPaced() { package(settings("{program files}\\Vantrim", 3, kReleaseSettings), firstRelease()); }
    // Its install started, at its second entry.
    void startPacedInstall(SetupProgram& setup, const MainWindow& main) {
        main.typeFolder(installFolder);
        main.setBackup(false);
        main.pressInstall();
        // Position 2 or more means the install is running and not yet done when the test goes on.
        setup.waitUntil("the install at its second entry", [&] { return main.progressBar().progressPosition() >= 2; });
    }
};

TEST_F(TitleBar, MinimisedDuringAndAfterAnInstallTheWindowComesBackAndTheCloseBoxEndsTheProgram) {
    shipPaced();
    SetupProgram setup = start();
    MainWindow main(setup);
    startPacedInstall(setup, main);
    main.pressMinimiseBox();
    setup.waitUntil("the main window minimised", [&] { return main.minimised(); });
    // The position when minimised is recorded; a later, larger value shows the install went on
    // behind the minimised window.
    const int position = main.progressBar().progressPosition();
    setup.waitUntil("the install going on while minimised",
                    [&] { return main.progressBar().progressPosition() > position; });
    // Restored before the end question is answered.
    main.restore();
    answerQuestion(setup, kInstalled, Answer::No);
    EXPECT_EQ(filesBelow(installFolder), firstRelease());

    // A second round after the install ended, then the close box must end the program with exit
    // code 0.
    main.pressMinimiseBox();
    setup.waitUntil("the main window minimised after the install", [&] { return main.minimised(); });
    main.restore();
    main.pressCloseBox();
    EXPECT_EQ(setup.waitForEnd(), 0u);
}

TEST_F(TitleBar, TheCloseBoxDuringAnInstallLetsItEndAndThenEndsTheProgram) {
    shipPaced();
    SetupProgram setup = start();
    MainWindow main(setup);
    startPacedInstall(setup, main);
    // Pressed while entries are still being copied.
    main.pressCloseBox();
    // The closing question would keep it from ending: it answers for itself unseen.
    EXPECT_EQ(setup.waitForEnd(), 0u);
    // The install still ran to its end: every file of the first release and the desktop shortcut
    // to the installed program.
    EXPECT_EQ(filesBelow(installFolder), firstRelease());
    EXPECT_EQ(shortcutTarget(desktopLink()), installFolder + "\\bin\\Vantrim.exe");
}

class OverwritePrompt : public Scenario {
protected:
    OverwritePrompt() : Scenario({}, "Vantrim overwrite prompt.exe") {}
};

TEST_F(OverwritePrompt, EachButtonAndTheBackupBoxAnsweredWithClicks) {
    // Old and new files differ in stamp as well as content, so a kept file and a replaced one are
    // told apart by both.
    const std::uint32_t kOld = stampOf(2023, 4, 5, 6, 7, 8), kNew = stampOf(2025, 9, 10, 11, 12, 14);
    const std::vector<FileState> present = {{"Data\\a.db", "old a", kOld}, {"Data\\b.db", "old b", kOld},
                                            {"Data\\c.db", "old c", kOld}, {"Data\\d.db", "old d", kOld},
                                            {"Data\\e.db", "old e", kOld}};
    writeFiles(installFolder, present);
    std::vector<FileState> product = {{"Data\\a.db", "new a", kNew}, {"Data\\b.db", "new b", kNew},
                                      {"Data\\c.db", "new c", kNew}, {"Data\\d.db", "new d", kNew},
                                      {"Data\\e.db", "new e", kNew}, {"bin\\Vantrim.exe", "MZ vantrim", kNew}};
    package(settings("{program files}\\Vantrim", 0, "action Data\\*.db = 3\n"), product);

    SetupProgram setup = start();
    MainWindow main(setup);
    main.typeFolder(installFolder);
    main.setBackup(false);
    main.pressInstall();
    // The folder prefix of the path that each prompt names.
    const std::string d = installFolder + "\\Data\\";
    answerOverwrite(setup, d + "a.db", "Yes", true);     // replaced, the old one kept as .bak
    answerOverwrite(setup, d + "b.db", "Yes", false);    // replaced, no .bak
    answerOverwrite(setup, d + "c.db", "No", true);      // kept
    answerOverwrite(setup, d + "d.db", "No to all");     // kept, and e.db is not asked about
    answerQuestion(setup, kInstalled, Answer::No);
    // Only a.db gains a .bak, since only its answer kept the backup box ticked with Yes.
    EXPECT_EQ(filesBelow(installFolder), sorted({
                                             {"Data\\a.db", "new a", kNew},
                                             {"Data\\a.db.bak", "old a", kOld},
                                             {"Data\\b.db", "new b", kNew},
                                             {"Data\\c.db", "old c", kOld},
                                             {"Data\\d.db", "old d", kOld},
                                             {"Data\\e.db", "old e", kOld},
                                             {"bin\\Vantrim.exe", "MZ vantrim", kNew},
                                         }));
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
}

class LogScrolling : public Scenario {
protected:
    LogScrolling() : Scenario({}, "Vantrim log scrolling.exe") {}
};

TEST_F(LogScrolling, TheWheelAndTheScrollBarMoveThroughALongLogThatIsThenSavedUnderATypedName) {
    std::vector<FileState> product = {{"bin\\Vantrim.exe", "MZ vantrim", kFirstStamp}};
    // i runs 10 to 69: sixty chart files plus Vantrim.exe, 61 entries, which the assertion below
    // expects as log lines at least.
    for (int i = 10; i < 70; ++i)
        product.push_back({"Charts\\area" + std::to_string(i) + ".chart", "chart " + std::to_string(i), kFirstStamp});
    package(settings("{program files}\\Vantrim", 0, ""), product);
    SetupProgram setup = start();
    MainWindow main(setup);
    main.typeFolder(installFolder);
    main.setBackup(false);
    main.pressInstall();
    answerQuestion(setup, kInstalled, Answer::Yes);
    LogViewer viewer(setup);
    ASSERT_GE(viewer.lines().size(), 61u) << "a line for each file";
    // The viewer opens at its first line.
    ASSERT_EQ(viewer.firstVisibleLine(), 0);

    // A negative turn scrolls down; the wait only needs the top line past 0.
    viewer.turnWheel(-2);
    setup.waitUntil("the log scrolled down by the wheel", [&] { return viewer.firstVisibleLine() > 0; });
    int top = viewer.firstVisibleLine();
    // One notch back up must bring the top line above where it was, without needing to reach 0.
    viewer.turnWheel(1);
    setup.waitUntil("the log scrolled up by the wheel", [&] { return viewer.firstVisibleLine() < top; });

    top = viewer.firstVisibleLine();
    // The down arrow moves exactly one line.
    viewer.clickScrollDownArrow();
    setup.waitUntil("the log one line further by the scroll bar's arrow",
                    [&] { return viewer.firstVisibleLine() == top + 1; });
    top = viewer.firstVisibleLine();
    // A click on the track below the thumb moves a page, so more than the one line an arrow gives.
    viewer.clickScrollTrackBelowThumb();
    setup.waitUntil("the log a page further by the scroll bar's track",
                    [&] { return viewer.firstVisibleLine() > top + 1; });

    // linesOf throws unless every saved line ends with CR LF, then the saved lines must equal the
    // shown ones.
    viewer.saveTo(file("long.log"));
    EXPECT_EQ(linesOf(file("long.log")), viewer.lines());
    viewer.close();
    main.pressClose();
    EXPECT_EQ(setup.waitForEnd(), 0u);
}

} // namespace
} // namespace vantrim::e2e
