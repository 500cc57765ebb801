// The program's windows as a screen reader reads them: every control of the main window, the
// overwrite prompt and the log viewer, through AccessibleObjectFromWindow, with its role,
// name, state and value.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/driver/screen_reader.h"
#include "setup_form_fixture.h"
#include "ui/ask_user_form.h"
#include "ui/log_form.h"

namespace vantrim::ui {
namespace {

using e2e::AccessibleRef;
using e2e::Reading;
using e2e::readWindow;

// One row of what a screen reader should find on a window. Role, name and value must match
// exactly. set lists the state bits that must be on and clear those that must be off; bits in
// neither are not checked.
struct Expected {
    const char* what;
    HWND window;
    long role;
    std::string name;
    std::optional<std::string> value;
    long set = 0, clear = 0;   // states
};

// Reads each row's window once and checks it. Each failure message carries the row's what, and the
// state checks print the whole state in hex, so a mismatch shows which bits were there.
void checkAll(const std::vector<Expected>& rows) {
    for (const Expected& row : rows) {
        const Reading reading = readWindow(row.window);
        EXPECT_EQ(reading.role, row.role) << row.what;
        EXPECT_EQ(reading.name, row.name) << row.what;
        EXPECT_EQ(reading.value, row.value) << row.what;
        // Masking with the row's own bits checks only those bits; a row with set 0 passes this
        // line whatever its state.
        EXPECT_EQ(reading.state & row.set, row.set) << row.what << ": state 0x" << std::hex << reading.state;
        EXPECT_EQ(reading.state & row.clear, 0) << row.what << ": state 0x" << std::hex << reading.state;
    }
}

constexpr long kInvisible = STATE_SYSTEM_INVISIBLE;
constexpr long kFocusable = STATE_SYSTEM_FOCUSABLE;
constexpr long kFocused = STATE_SYSTEM_FOCUSED;
constexpr long kChecked = STATE_SYSTEM_CHECKED;
constexpr long kReadOnly = STATE_SYSTEM_READONLY;

// COM, as the program has it: the objects reach a screen reader through it.
class AccessibleMainWindow : public testing::SetupFormTest {
protected:
    // Done in the constructor, so the application is initialised before makeForm in every test of
    // this fixture.
    AccessibleMainWindow() { application.initialise(); }
};

TEST_F(AccessibleMainWindow, EveryControlSaysWhatItIs) {
    writePackageFile();
    kit::FormPtr<SetupForm> form = makeForm();
    form->show();
    SetupForm& f = *form;
    const std::string folder = installFolder();
    // The rows describe the form as first shown. The folder box holds installFolder() and is
    // editable but not focused, Change is enabled and the backup box is ticked. The bar reads 0%,
    // Restore backup is hidden and Install holds the focus, not Close.
    const std::vector<Expected> rows = {
        {"the window", f.handle(), ROLE_SYSTEM_CLIENT, "Installer | Vantrim | \xA9 2026 Orvik Maritime Software AS", {}, 0,
         kInvisible},
        {"the header banner", f.Image1.handle(), ROLE_SYSTEM_GRAPHIC, "Vantrim Ship Planning", {}, kReadOnly, kFocusable},
        {"the ship name", f.Label4.handle(), ROLE_SYSTEM_STATICTEXT, "MV Nordlys", {}, kReadOnly},
        {"Label3", f.Label3.handle(), ROLE_SYSTEM_STATICTEXT,
         "Thank you for installing Vantrim. We are confident that you will experience Vantrim as a", {}, kReadOnly},
        {"Label7", f.Label7.handle(), ROLE_SYSTEM_STATICTEXT, "your experience with Vantrim.", {}, kReadOnly},
        {"Label8", f.Label8.handle(), ROLE_SYSTEM_STATICTEXT, "If you need help installing Vantrim, please contact", {},
         kReadOnly},
        {"the support address", f.Label10.handle(), ROLE_SYSTEM_STATICTEXT, "support@orvik-maritime.no", {}, kReadOnly},
        {"the development address", f.Label11.handle(), ROLE_SYSTEM_STATICTEXT, "development@orvik-maritime.no", {},
         kReadOnly},
        {"the folder box's label", f.Label2.handle(), ROLE_SYSTEM_STATICTEXT, "Current installation path :", {}, kReadOnly},
        {"the folder box", f.Edit1.handle(), ROLE_SYSTEM_TEXT, "Current installation path", folder, kFocusable,
         kReadOnly | kFocused},
        {"Change", f.Button5.handle(), ROLE_SYSTEM_PUSHBUTTON, "Change", {}, kFocusable, STATE_SYSTEM_UNAVAILABLE},
        {"the backup box", f.CheckBox1.handle(), ROLE_SYSTEM_CHECKBUTTON,
         "Create backup of any prior installation (Recommended)", {}, kChecked | kFocusable},
        {"the backup box's label", f.cxLabel1.handle(), ROLE_SYSTEM_STATICTEXT,
         "Create backup of any prior installation (Recommended)", {}, kReadOnly},
        {"Label14", f.Label14.handle(), ROLE_SYSTEM_STATICTEXT, "Progress ...", {}, kReadOnly},
        {"the progress bar", f.ProgressBar1.handle(), ROLE_SYSTEM_PROGRESSBAR, "Progress", "0%", kReadOnly},
        {"the status line", f.Label1.handle(), ROLE_SYSTEM_STATICTEXT, "    ", {}, kReadOnly},
        {"Install, focused", f.Button4.handle(), ROLE_SYSTEM_PUSHBUTTON, "Install", {}, kFocusable | kFocused},
        {"Restore backup, hidden", f.Button6.handle(), ROLE_SYSTEM_PUSHBUTTON, "Restore backup", {}, kInvisible},
        {"Close", f.Button3.handle(), ROLE_SYSTEM_PUSHBUTTON, "Close", {}, kFocusable, kFocused},
    };
    checkAll(rows);
    // Every button checked here, the hidden Restore backup included, must offer Press as its
    // default action.
    for (kit::Button* button : {&f.Button3, &f.Button4, &f.Button5, &f.Button6})
        EXPECT_EQ(readWindow(button->handle()).defaultAction, "Press") << button->text();

    // Changes each control through its own setters and reads it again, so each reading must follow
    // the control's current state and not the one it was shown with. Three of eight steps is
    // 37.5%, and the value is expected as 37%, so it is not rounded up.
    f.CheckBox1.setChecked(false);
    f.Edit1.setText("D:\\Ships");
    f.ProgressBar1.setRange(0, 8);
    f.ProgressBar1.setPosition(3);
    checkAll({{"the backup box, unticked", f.CheckBox1.handle(), ROLE_SYSTEM_CHECKBUTTON,
               "Create backup of any prior installation (Recommended)", {}, kFocusable, kChecked},
              {"the folder box, typed into", f.Edit1.handle(), ROLE_SYSTEM_TEXT, "Current installation path", "D:\\Ships"},
              {"the progress bar at 3 of 8", f.ProgressBar1.handle(), ROLE_SYSTEM_PROGRESSBAR, "Progress", "37%"}});
}

// The dialogs need no setup form, only an initialised application. It is a member, so it is
// destroyed after the forms that each test body creates.
class AccessibleDialogs : public ::testing::Test {
protected:
    AccessibleDialogs() { application.initialise(); }
    kit::Application application;
};

TEST_F(AccessibleDialogs, TheOverwritePromptSaysItsFileDatesQuestionBoxAndAnswers) {
    kit::FormPtr<AskUserForm> form = kit::create<AskUserForm>();
    // The path and the two date texts are given as plain strings, and each must come back word for
    // word as a child's name.
    form->setFile("C:\\Program Files\\Vantrim\\Planner.ini", "07.03.2021 13:02:04", "17.05.2020 10:30:00");
    form->show();
    const HWND window = form->handle();
    // A dialog role, not the client role that the main window reads as.
    EXPECT_EQ(readWindow(window).role, ROLE_SYSTEM_DIALOG);
    EXPECT_EQ(readWindow(window).name, "Please select action ..");

    // Every control, in the order a screen reader walks them.
    const auto body = AccessibleRef::ofWindow(window).childObject(1);
    // ASSERT rather than EXPECT, because body is dereferenced right after.
    ASSERT_TRUE(body);
    const std::vector<Reading> children = body->children();
    struct Row {
        long role;
        const char* name;
    };
    // Six texts, the backup box and four buttons make eleven children, and the buttons come in the
    // order No to all, Yes to all, No, Yes.
    const Row expected[] = {
        {ROLE_SYSTEM_STATICTEXT, "The installer have found the following file already present on your system :"},
        {ROLE_SYSTEM_STATICTEXT, "C:\\Program Files\\Vantrim\\Planner.ini"},
        {ROLE_SYSTEM_STATICTEXT, "07.03.2021 13:02:04"},
        {ROLE_SYSTEM_STATICTEXT, "This installer carries a copy of the file with the following filedate :"},
        {ROLE_SYSTEM_STATICTEXT, "17.05.2020 10:30:00"},
        {ROLE_SYSTEM_STATICTEXT, "Do you wish to overwrite?"},
        {ROLE_SYSTEM_CHECKBUTTON, "Create backup of your original file(s)"},
        {ROLE_SYSTEM_PUSHBUTTON, "No to all"},
        {ROLE_SYSTEM_PUSHBUTTON, "Yes to all"},
        {ROLE_SYSTEM_PUSHBUTTON, "No"},
        {ROLE_SYSTEM_PUSHBUTTON, "Yes"},
    };
    // The count is asserted because the loop below pairs children and expected by position.
    ASSERT_EQ(children.size(), std::size(expected));
    for (size_t at = 0; at < children.size(); ++at) {
        EXPECT_EQ(children[at].role, expected[at].role) << expected[at].name;
        EXPECT_EQ(children[at].name, expected[at].name);
        if (expected[at].role == ROLE_SYSTEM_PUSHBUTTON) {
            EXPECT_EQ(children[at].defaultAction, "Press") << expected[at].name;
            // No button may report the default state, even Yes, which holds the focus.
            EXPECT_EQ(children[at].state & STATE_SYSTEM_DEFAULT, 0) << expected[at].name << ": no default button";
        }
    }
    // Indices 6 and 10 are the backup box and Yes in the order above.
    EXPECT_EQ(children[6].state & kChecked, kChecked) << "the backup box is ticked";
    EXPECT_EQ(children[10].state & kFocused, kFocused) << "Yes holds the focus";
}

TEST_F(AccessibleDialogs, TheLogViewerIsReadLineByLine) {
    const std::vector<std::string> log = {" Unpacking compressed data .. ", " Created directory C:\\Vantrim\\",
                                          " Finished successfully"};
    kit::FormPtr<LogForm> form = kit::create<LogForm>(log);
    form->show();
    const HWND window = form->handle();
    const Reading self = readWindow(window);
    EXPECT_EQ(self.role, ROLE_SYSTEM_DIALOG);
    EXPECT_EQ(self.name, "Log details ...");

    // The log text is read from the first child of class Edit.
    const HWND memo = kit::testing::childrenOfClass(window, "Edit").front();
    const AccessibleRef area = AccessibleRef::ofWindow(memo);
    EXPECT_EQ(area.read().role, ROLE_SYSTEM_TEXT);
    EXPECT_EQ(area.read().name, "Install log");
    // Each log line must read as its own static text child with its spaces kept, because the
    // leading and trailing blanks in the strings are part of the expected names.
    const std::vector<Reading> lines = area.children();
    ASSERT_EQ(lines.size(), log.size());
    for (size_t at = 0; at < log.size(); ++at) {
        EXPECT_EQ(lines[at].role, ROLE_SYSTEM_STATICTEXT);
        EXPECT_EQ(lines[at].name, log[at]);
    }
    std::vector<std::string> buttons;
    for (HWND button : kit::testing::childrenOfClass(window, "Button")) {
        const Reading reading = readWindow(button);
        EXPECT_EQ(reading.role, ROLE_SYSTEM_PUSHBUTTON);
        buttons.push_back(reading.name);
    }
    // Sorted before comparing, so the test does not depend on the order in which childrenOfClass
    // returns the buttons.
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::string>{"Close", "Save to file"}));
}

} // namespace
} // namespace vantrim::ui
