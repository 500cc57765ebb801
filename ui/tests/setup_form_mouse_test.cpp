// The main window under the system's own mouse (SendInput): hit-testing, capture, activation
// and focus as a hand on the mouse gives them, with the system's real move loop behind every
// drag. A press and release anywhere in the window must leave no window holding the capture,
// or the next click on a button goes to that window instead.
#include <gtest/gtest.h>

#include <windows.h>

#include "e2e/driver/input.h"
#include "ui/tests/setup_form_fixture.h"

namespace vantrim::ui::testing {
namespace {

namespace input = e2e::input;

void tick(kit::Timer& timer) { SendMessageA(timer.handle(), WM_TIMER, 1, 0); }

class Mouse : public SetupFormTest {
protected:
    // The common controls from the start, as setup_form_test has them: under Wine, the
    // system's progress bar class, registered when an install first loads the library, hides
    // the layer's own class of that name from windows made later in the same process, so a
    // second main window after an install could not make its progress bar. SETUP.EXE makes
    // its one main window at start-up.
    static void SetUpTestSuite() { LoadLibraryA("comctl32.dll"); }

    Mouse() {
        package.entries = {fileEntry(0, "bin", "Vantrim.exe", "program")};
        writePackageFile();
        form = makeForm();
        form->show();
        for (int i = 0; i < 28; ++i) tick(form->Timer2);   // everything in its place
        form->CheckBox1.setChecked(false);
        input::bringToFront(form->handle());
    }

    // Lets the window take every input event sent so far, move loops included.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            while (GetQueueStatus(QS_INPUT) != 0) application.processMessages();
            Sleep(20);
            application.processMessages();
        }
    }

    void clickOn(const kit::Control& control) {
        input::click(input::centreOf(control.handle()));
        settle();
    }

    kit::FormPtr<SetupForm> form;
};

TEST_F(Mouse, APressAndReleaseOnAnyPassiveControlLeavesNoCaptureHeld) {
    SetupForm& f = *form;
    // The controls that drag the window, and those that do nothing under the mouse.
    const std::pair<const char*, const kit::Control*> cases[] = {
        {"Image1", &f.Image1},     {"Label4", &f.Label4},     {"cxGroupBox1", &f.cxGroupBox1},
        {"Label2", &f.Label2},     {"Label3", &f.Label3},     {"Label8", &f.Label8},
        {"Label14", &f.Label14},   {"ProgressBar1", &f.ProgressBar1},
        {"Edit1", &f.Edit1},       {"Label1", &f.Label1},     {"Label10", &f.Label10},
        {"cxLabel1", &f.cxLabel1}, {"Edit1 again", &f.Edit1},
    };
    for (const auto& [name, control] : cases) {
        if (control == &f.cxGroupBox1) {
            // The panel shows where no control lies on it: left of the folder box.
            RECT box;
            GetWindowRect(f.Edit1.handle(), &box);
            input::click({box.left - 20, (box.top + box.bottom) / 2});
            settle();
        } else {
            clickOn(*control);
        }
        EXPECT_EQ(GetCapture(), nullptr) << name;
    }
    EXPECT_FALSE(application.endRequested());
}

TEST_F(Mouse, AClickIntoTheFolderBoxGivesItTheCaretAndInstallStillAnswersTheNextClick) {
    clickOn(form->Edit1);
    EXPECT_TRUE(form->Edit1.focused());
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &thread));
    EXPECT_EQ(thread.hwndCaret, form->Edit1.handle());
    EXPECT_EQ(GetCapture(), nullptr);

    // The install's closing question shows once the click has run the install.
    std::string asked;
    whenWindowAppears("TMessageForm", [&](HWND box) {
        asked = windowText(childrenOfClass(box, "VantrimLabel").at(0));
        pressKey(box, VK_ESCAPE);
    });
    clickOn(form->Button4);
    EXPECT_EQ(asked, "Installation completed successfully!\n\n\rDo you wish to view the log generated during "
                     "installation?");
    EXPECT_EQ(TempFolder::read(installFolder() + "\\bin\\Vantrim.exe"), "program");
}

TEST_F(Mouse, AClickIntoTheFolderBoxThenOnCloseEndsTheProgram) {
    clickOn(form->Edit1);
    clickOn(form->Button3);
    EXPECT_TRUE(application.endRequested());
}

} // namespace
} // namespace vantrim::ui::testing
