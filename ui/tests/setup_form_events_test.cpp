// What the main window does on its own: the show step, the slide-in, the glow, the restore
// button while typing, window dragging, the folder box's colours and Escape.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>

#include "engine/tests/redirected_shell_folders.h"
#include "formats/archive_name.h"
#include "ui/tests/setup_form_fixture.h"

namespace vantrim::ui::testing {
namespace {

// Sends WM_TIMER straight to the timer's window, so the form's handler runs at once without
// waiting for the real interval.
void tick(kit::Timer& timer) { SendMessageA(timer.handle(), WM_TIMER, 1, 0); }

// A backup archive for the folder-box text, removed again when the test ends.
class ArchiveFor {
public:
    // The archive is placed where the form looks for a backup of that folder text; its content
    // does not matter, only that the file exists.
    explicit ArchiveFor(const std::string& folderText) : path_(archivePathFor(folderText)) {
        TempFolder::writeFile(path_, "archive");
    }
    ~ArchiveFor() { DeleteFileA(path_.c_str()); }
    // Copies are deleted because two copies would both delete the same file.
    ArchiveFor(const ArchiveFor&) = delete;
    ArchiveFor& operator=(const ArchiveFor&) = delete;

private:
    std::string path_;
};

using Show = SetupFormTest;

TEST_F(Show, ShowsTheShipNameAndTheExpandedFolderFromThePackageHead) {
    std::filesystem::create_directories(dir / "Documents");
    std::filesystem::create_directories(dir / "Programs");
    // Both shell folders point into the test's folder, so "{program files}" expands to
    // dir/Programs.
    vantrim::testing::RedirectedShellFolders folders(dir / "Documents", dir / "Programs");
    package.head = {"MV Nordlys", "{program files}\\Vantrim"};
    writePackageFile();
    auto form = makeForm();
    form->show();
    EXPECT_EQ(windowText(form->Label4.handle()), "MV Nordlys");
    EXPECT_EQ(form->Edit1.text(), dir / "Programs" + "\\Vantrim");
    EXPECT_EQ(form->state().installFolder, dir / "Programs" + "\\Vantrim");
    EXPECT_TRUE(form->Timer1.enabled());
    EXPECT_TRUE(form->Timer2.enabled());
    EXPECT_FALSE(form->Button6.visible());
}

TEST_F(Show, WithoutAPackageTheDesignTextsStayAndNothingIsReported) {
    // An archive for the empty text shows that the restore rule still runs when no package is
    // there.
    const ArchiveFor archive("");
    bool reported = false;
    // Any system box that appeared would be noted and closed, so the test cannot hang on it.
    whenWindowAppears("#32770", [&](HWND box) {
        reported = true;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    auto form = makeForm();
    form->show();
    // Pending messages are processed so that a box posted during show would already have appeared.
    application.processMessages();
    EXPECT_FALSE(reported);
    EXPECT_EQ(windowText(form->Label4.handle()), "ShipName");
    EXPECT_EQ(form->Edit1.text(), "");
    EXPECT_TRUE(form->Button6.visible()) << "the archive of the empty folder text exists";
}

TEST_F(Show, AHeadCutShortIsShownInTheErrorBoxAndWhatWasShownBeforeStays) {
    const ArchiveFor archive("");   // the restore rule would show the button if it ran
    writePackageFile(4 + 10 + 4 + 3);   // the ship name whole, the folder cut after 3 characters
    std::string caption, text;
    whenWindowAppears("#32770", [&](HWND box) {
        caption = windowText(box);
        for (HWND child : childrenOfClass(box, "Static"))
            if (!windowText(child).empty()) text = windowText(child);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    // The error box takes its caption from the application's title.
    application.setTitle("Vantrim Installer");
    auto form = makeForm();
    form->show();
    EXPECT_EQ(caption, "Vantrim Installer");
    EXPECT_EQ(text, "Stream read error.");
    // The ship name was read before the cut, so it stays on the label, while the folder box stays
    // empty.
    EXPECT_EQ(windowText(form->Label4.handle()), "MV Nordlys");
    EXPECT_EQ(form->Edit1.text(), "");
    EXPECT_FALSE(form->Button6.visible());
    EXPECT_TRUE(IsWindowVisible(form->handle()));
}

using Timers = SetupFormTest;

TEST_F(Timers, TheSlideInTakes27TicksAndEndsWithTheBannerAtPlusOne) {
    auto form = makeForm();
    form->show();
    const int buttonStart = form->Button4.top();
    for (int i = 1; i <= 27; ++i) {
        tick(form->Timer2);
        // Each tick moves the banner down and the buttons up by 2 pixels; after 27 ticks Image1 is
        // at -53 + 54 = 1 and Label4 at -48 + 54 = 6.
        ASSERT_EQ(form->Image1.top(), -53 + 2 * i) << "tick " << i;
        ASSERT_EQ(form->Label4.top(), -48 + 2 * i) << "tick " << i;
        for (const kit::Button* button : {&form->Button3, &form->Button4, &form->Button6})
            ASSERT_EQ(button->top(), buttonStart - 2 * i) << "tick " << i;
    }
    EXPECT_TRUE(form->Timer2.enabled());
    // The 28th tick moves nothing more and switches the timer off.
    tick(form->Timer2);
    EXPECT_FALSE(form->Timer2.enabled());
    EXPECT_EQ(form->Image1.top(), 1);
    EXPECT_EQ(form->Label4.top(), 6);
    EXPECT_EQ(form->Button4.top(), buttonStart - 54);
    EXPECT_EQ(form->Button3.top(), form->outerHeight() - 109);
    // The windows themselves are there, in pixels.
    EXPECT_EQ(rectIn(form->Image1.handle(), form->body().handle()).top, 1);
    EXPECT_EQ(rectIn(form->Button4.handle(), form->cxGroupBox1.handle()).top, form->outerHeight() - 109);
}

TEST_F(Timers, TheGlowRunsBetween50And255WithoutWrappingAndColoursLabel14OnlyWhileInstalling) {
    // Each level shows as a grey that rises with it: from 155 (at 50) to white (at 255) for the
    // ship name on the banner's navy.
    auto form = makeForm();
    form->show();
    std::vector<int> expected;
    // The level starts at 50 and rises 5 a tick, so 41 ticks reach 255 and 41 more come back to
    // 50, giving 82 per cycle; ten more ticks end at 100.
    for (int level = 55; level <= 255; level += 5) expected.push_back(level);
    for (int level = 250; level >= 50; level -= 5) expected.push_back(level);
    ASSERT_EQ(expected.size(), 82u) << "one cycle";
    for (int level = 55; level <= 100; level += 5) expected.push_back(level);

    const COLORREF label14 = form->Label14.colour();
    std::vector<int> levels;
    // The starting values are the glow's lowest point, so the first tick compares against level 50
    // and grey 155.
    int previousLevel = 50, previousGrey = 155;
    for (size_t i = 0; i < expected.size(); ++i) {
        tick(form->Timer1);
        levels.push_back(form->glowLevel());
        const int l = form->glowLevel();
        const COLORREF c = form->Label4.colour();
        ASSERT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) << "a grey, tick " << i + 1;
        if (l == 255) {
            ASSERT_EQ(c, RGB(255, 255, 255));
        }
        if (l == 50) {
            ASSERT_EQ(c, RGB(155, 155, 155));
        }
        // The grey must rise exactly when the level rises, which rules out a wrap from 255 back to
        // 0.
        ASSERT_EQ(l > previousLevel, GetRValue(c) > previousGrey) << "tick " << i + 1;
        previousLevel = l, previousGrey = GetRValue(c);
        ASSERT_EQ(form->Label14.colour(), label14) << "tick " << i + 1;
        ASSERT_TRUE(form->Timer1.enabled()) << "on again after each tick";
    }
    EXPECT_EQ(levels, expected);

    // While an install runs, the next tick moves the level from 100 to 105 and colours Label14 as
    // well.
    form->state().installRunning = true;
    tick(form->Timer1);
    EXPECT_EQ(form->glowLevel(), 105);
    // A straight line between the stated ends gives 115 × (105 − 50) / 205 ≈ 31.
    EXPECT_EQ(form->Label14.colour(), RGB(31, 31, 31)) << "from black (at 50) to grey 115 (at 255) on the panel";
    form->state().installRunning = false;
    // Clearing installRunning alone does not reset the label; the reset call returns it to black.
    form->resetRunningLabelColour();
    tick(form->Timer1);
    EXPECT_EQ(form->Label14.colour(), RGB(0, 0, 0)) << "black until the next install";
    // The level is now 110, so the banner grey is 155 + 100 × (110 − 50) / 205 ≈ 184.
    EXPECT_EQ(form->Label4.colour(), RGB(184, 184, 184));
}

using FolderBox = SetupFormTest;

TEST_F(FolderBox, RestoreBackupIsOfferedAfterEveryKeystrokeExactlyWhileAnArchiveExistsForTheText) {
    const ArchiveFor archive("C:\\Ship");
    auto form = makeForm();
    form->show();
    struct Step {
        char key;
        const char* text;
        bool offered;
    };
    // The button shows only while the whole text is "C:\Ship", typed or reached again by
    // backspace; a prefix or a longer text hides it.
    const Step steps[] = {{'C', "C", false},          {':', "C:", false},        {'\\', "C:\\", false},
                          {'S', "C:\\S", false},      {'h', "C:\\Sh", false},    {'i', "C:\\Shi", false},
                          {'p', "C:\\Ship", true},    {'s', "C:\\Ships", false}, {'\b', "C:\\Ship", true},
                          {'\b', "C:\\Shi", false}};
    form->Edit1.setFocus();
    for (const Step& step : steps) {
        // WM_CHAR goes through the edit's own typing, so the form reacts as it would to a
        // keystroke.
        SendMessageA(form->Edit1.handle(), WM_CHAR, static_cast<WPARAM>(step.key), 1);
        EXPECT_EQ(form->Edit1.text(), step.text);
        EXPECT_EQ(form->Button6.visible(), step.offered) << step.text;
    }
    // Letters count in either case: the archive of "c:\ship" is the same.
    form->Edit1.setText("c:\\SHIP");
    EXPECT_TRUE(form->Button6.visible());
}

TEST_F(FolderBox, WhiteUnderTheMouseOrWithTheFocusElseTheTitleBarGradientColour) {
    auto form = makeForm();
    form->show();
    // The colour is read from the system at run time, so the test holds for any theme.
    const COLORREF white = RGB(255, 255, 255), idle = GetSysColor(27);
    const HWND edit = form->Edit1.handle();
    struct Step {
        const char* what;
        std::function<void()> act;
        COLORREF colour;
    };
    // The window opens with the focus on Install, not in the folder box.
    EXPECT_TRUE(form->Button4.focused());
    EXPECT_EQ(form->Edit1.colour(), idle);
    const Step steps[] = {
        {"focus comes first", [&] { SetFocus(edit); }, white},
        {"focus goes elsewhere", [&] { SetFocus(form->CheckBox1.handle()); }, idle},
        {"mouse enters", [&] { SendMessageA(edit, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3)); }, white},
        {"mouse leaves", [&] { SendMessageA(edit, WM_MOUSELEAVE, 0, 0); }, idle},
        {"focus comes", [&] { SetFocus(edit); }, white},
        {"mouse enters with focus", [&] { SendMessageA(edit, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3)); }, white},
        {"mouse leaves with focus", [&] { SendMessageA(edit, WM_MOUSELEAVE, 0, 0); }, white},
        {"focus moves on", [&] { SetFocus(form->CheckBox1.handle()); }, idle},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(form->Edit1.colour(), step.colour) << step.what;
    }
}

TEST_F(FolderBox, EscapeClosesTheWindowAndEndsTheProgram) {
    auto form = makeForm();
    form->show();
    form->Edit1.setFocus();
    // The key goes to the form while the folder box has the focus, so Escape is handled even when
    // an edit has the focus.
    pressKey(form->handle(), VK_ESCAPE);
    application.processMessages();
    EXPECT_TRUE(application.endRequested());
}

// Records whether a press started the system's move loop: the window's own title-bar press
// reaches the window and is kept from the system here, so no move loop runs in the test.
class MoveWatch {
public:
    // The subclass sits on the form's own window, where the controls' drag presses turn into
    // title-bar presses.
    explicit MoveWatch(HWND window) : window_(window) { SetWindowSubclass(window, watch, 7, reinterpret_cast<DWORD_PTR>(this)); }
    ~MoveWatch() { RemoveWindowSubclass(window_, watch, 7); }
    int moves = 0;

private:
    static LRESULT CALLBACK watch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
        if (message == WM_NCLBUTTONDOWN && wParam == HTCAPTION) {
            ++reinterpret_cast<MoveWatch*>(data)->moves;
            // Returning 0 keeps the press from default handling, so no modal move loop starts and
            // blocks the test.
            return 0;
        }
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }
    HWND window_;
};

TEST_F(FolderBox, DraggingStartsFromTheBoundControlsWithTheLeftButtonOnly) {
    auto form = makeForm();
    form->show();
    // The 28 ticks end the slide-in, so every control is at its final place before it is pressed.
    for (int i = 0; i < 28; ++i) tick(form->Timer2);   // everything in its place
    struct Case {
        const char* name;
        kit::Control* control;
        UINT press;
        bool moves;
    };
    SetupForm& f = *form;
    const Case cases[] = {
        {"body, left", &f.body(), WM_LBUTTONDOWN, true},
        {"body, right", &f.body(), WM_RBUTTONDOWN, false},
        {"body, middle", &f.body(), WM_MBUTTONDOWN, false},
        {"Image1", &f.Image1, WM_LBUTTONDOWN, true},
        {"Label4", &f.Label4, WM_LBUTTONDOWN, true},
        {"cxGroupBox1", &f.cxGroupBox1, WM_LBUTTONDOWN, true},
        {"cxGroupBox1, right", &f.cxGroupBox1, WM_RBUTTONDOWN, false},
        {"Label2", &f.Label2, WM_LBUTTONDOWN, true},
        {"Label3", &f.Label3, WM_LBUTTONDOWN, true},
        {"Label5", &f.Label5, WM_LBUTTONDOWN, true},
        {"Label6", &f.Label6, WM_LBUTTONDOWN, true},
        {"Label7", &f.Label7, WM_LBUTTONDOWN, true},
        {"Label8", &f.Label8, WM_LBUTTONDOWN, true},
        {"Label9", &f.Label9, WM_LBUTTONDOWN, true},
        {"Label14", &f.Label14, WM_LBUTTONDOWN, true},
        {"ProgressBar1", &f.ProgressBar1, WM_LBUTTONDOWN, true},
        {"Edit1", &f.Edit1, WM_LBUTTONDOWN, true},
        {"Edit1, right", &f.Edit1, WM_RBUTTONDOWN, false},
        {"Label1", &f.Label1, WM_LBUTTONDOWN, false},
        {"Label10", &f.Label10, WM_LBUTTONDOWN, false},
        {"Label11", &f.Label11, WM_LBUTTONDOWN, false},
        {"cxLabel1", &f.cxLabel1, WM_LBUTTONDOWN, false},
        {"CheckBox1", &f.CheckBox1, WM_LBUTTONDOWN, false},
        {"Button3", &f.Button3, WM_LBUTTONDOWN, false},
        {"Button4", &f.Button4, WM_LBUTTONDOWN, false},
        {"Button5", &f.Button5, WM_LBUTTONDOWN, false},
        {"Button6", &f.Button6, WM_LBUTTONDOWN, false},
    };
    // Button6 is shown so that its case presses a visible button.
    f.Button6.setVisible(true);
    MoveWatch watch(form->handle());
    for (const Case& c : cases) {
        const int before = watch.moves;
        // MK_LBUTTON is set only for left presses, matching what a real press would carry.
        SendMessageA(c.control->handle(), c.press, c.press == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(2, 2));
        // No release: a button let go of without the mouse over it is not clicked.
        ReleaseCapture();
        EXPECT_EQ(watch.moves - before, c.moves ? 1 : 0) << c.name;
    }
    // Close and the check box were pressed but never released, so the program keeps running and
    // the box stays checked.
    EXPECT_FALSE(application.endRequested());
    EXPECT_TRUE(f.CheckBox1.checked());
}

} // namespace
} // namespace vantrim::ui::testing
