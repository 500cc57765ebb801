// What a screen reader reads of each kind of the layer's windows, through
// AccessibleObjectFromWindow as it asks; that an object outlives its window only as a
// disconnected one; and the events that tell of a change, never more often than it is painted.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "e2e/driver/screen_reader.h"
#include "ui/kit/application.h"
#include "ui/kit/button.h"
#include "ui/kit/edit.h"
#include "ui/kit/folder_chooser.h"
#include "ui/kit/form.h"
#include "ui/kit/label.h"
#include "ui/kit/message_box.h"
#include "ui/kit/progress_bar.h"
#include "window_driver.h"

namespace vantrim::kit {
namespace {

using e2e::AccessibleRef;
using e2e::EventCounter;
using e2e::Reading;
using e2e::readWindow;

// The states a row checks: those it expects set, and those it expects clear.
struct States {
    // These are bit masks of STATE_SYSTEM_ flags.
    long set, clear;
};

::testing::AssertionResult hasStates(const Reading& reading, States states) {
    // Passes only when every bit of set is on and no bit of clear is on. For example,
    // {CHECKED|FOCUSABLE, FOCUSED} fails for a focused check box.
    if ((reading.state & states.set) == states.set && (reading.state & states.clear) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "state 0x" << std::hex << reading.state << " wants 0x" << states.set
                                         << " set and 0x" << states.clear << " clear";
}

// Lets the windows paint and the events so far arrive.
void paintAndHear(HWND form) {
    // Paints synchronously, so any events a paint raises are queued before the pump below.
    RedrawWindow(form, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    EventCounter::pump();
}

class Accessible : public ::testing::Test {
protected:
    // COM, as the program has it: the objects reach a screen reader through it.
    Accessible() { application.initialise(); }
    void TearDown() override { testing::stopWaiting(); }

    Application application;
    // Each test builds its controls on a fresh form of this size.
    Form form{{.caption = "Kinds of control", .clientWidth = 400, .clientHeight = 300}};
};

TEST_F(Accessible, EveryKindOfControlSaysItsRoleNameStateAndValue) {
    Label label(form.body(), {.text = "Fish & chips", .place = {.bounds = {8, 8}}});
    Label boxLabel(form.body(), {.text = "Keep a copy", .place = {.bounds = {30, 30}}});
    // Has no text of its own, so its name has to come from the label it is tied to below.
    CheckBox box(form.body(), {.place = {.bounds = {8, 30, 17, 17}, .tabStop = true}, .checked = true});
    box.setNamedBy(boxLabel);
    CheckBox captioned(form.body(), {.text = "&Remember", .place = {.bounds = {8, 50, 120, 17}}});
    Edit field(form.body(), {.text = "C:\\Program Files\\Vantrim", .place = {.bounds = {8, 70, 300, 21}, .tabStop = true}});
    field.setAccessibleName("Current installation path");
    Edit readOnly(form.body(), {.text = "C:\\", .place = {.bounds = {8, 95, 300, 21}}, .readOnly = true});
    // 85 of 0..200 is 42.5 percent, and it is read as "42%".
    ProgressBar bar(form.body(), {.place = {.bounds = {8, 120, 300, 17}}, .min = 0, .max = 200, .position = 85});
    Button yes(form.body(), {.text = "&Yes", .place = {.bounds = {8, 150, 80, 25}, .tabStop = true}});
    // Hidden, so its row expects INVISIBLE.
    Button plain(form.body(), {.text = "Close", .place = {.bounds = {100, 150, 80, 25}, .visible = false}});
    Button off(form.body(), {.text = "Fish && chips", .place = {.bounds = {200, 150, 80, 25}}});
    // Disabled, so its row expects UNAVAILABLE and no FOCUSABLE.
    off.setEnabled(false);
    form.setDefaultButton(&yes);
    form.show();
    // Focus is on the default button, so the text field's row expects FOCUSED clear.
    yes.setFocus();

    struct Row {
        const char* what;
        HWND window;
        long role;
        const char* name;
        std::optional<std::string> value;
        States states;
        // Most rows have no shortcut or action, so both default to empty.
        const char* shortcut = "";
        const char* action = "";
    };
    // Each row lists the flags it expects on and the flags it expects off, and any flag not named
    // is not checked.
    const Row rows[] = {
        {"the form", form.handle(), ROLE_SYSTEM_CLIENT, "Kinds of control", std::nullopt, {0, STATE_SYSTEM_INVISIBLE}},
        {"a label, & as drawn", label.handle(), ROLE_SYSTEM_STATICTEXT, "Fish & chips", std::nullopt,
         {STATE_SYSTEM_READONLY, STATE_SYSTEM_FOCUSABLE}},
        {"a check box named by its label, ticked", box.handle(), ROLE_SYSTEM_CHECKBUTTON, "Keep a copy", std::nullopt,
         {STATE_SYSTEM_CHECKED | STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_FOCUSED}, "", "Uncheck"},
        {"a check box with a caption, unticked", captioned.handle(), ROLE_SYSTEM_CHECKBUTTON, "Remember", std::nullopt,
         {STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_CHECKED}, "Alt+R", "Check"},
        {"a text field", field.handle(), ROLE_SYSTEM_TEXT, "Current installation path", "C:\\Program Files\\Vantrim",
         {STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSED}},
        {"a read-only text field", readOnly.handle(), ROLE_SYSTEM_TEXT, "", "C:\\", {STATE_SYSTEM_READONLY, 0}},
        {"the progress bar", bar.handle(), ROLE_SYSTEM_PROGRESSBAR, "Progress", "42%", {STATE_SYSTEM_READONLY, 0}},
        {"the default button, focused", yes.handle(), ROLE_SYSTEM_PUSHBUTTON, "Yes", std::nullopt,
         {STATE_SYSTEM_DEFAULT | STATE_SYSTEM_FOCUSED | STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_UNAVAILABLE}, "Alt+Y",
         "Press"},
        {"a hidden button", plain.handle(), ROLE_SYSTEM_PUSHBUTTON, "Close", std::nullopt,
         {STATE_SYSTEM_INVISIBLE, STATE_SYSTEM_DEFAULT | STATE_SYSTEM_FOCUSED}, "", "Press"},
        {"a disabled button, && for &", off.handle(), ROLE_SYSTEM_PUSHBUTTON, "Fish & chips", std::nullopt,
         {STATE_SYSTEM_UNAVAILABLE, STATE_SYSTEM_FOCUSABLE}, "", "Press"},
    };
    for (const Row& row : rows) {
        // Each reading goes through AccessibleObjectFromWindow, as a screen reader would make it.
        const Reading reading = readWindow(row.window);
        EXPECT_EQ(reading.role, row.role) << row.what;
        EXPECT_EQ(reading.name, row.name) << row.what;
        EXPECT_EQ(reading.value, row.value) << row.what;
        EXPECT_TRUE(hasStates(reading, row.states)) << row.what;
        EXPECT_EQ(reading.shortcut, row.shortcut) << row.what;
        EXPECT_EQ(reading.defaultAction, row.action) << row.what;
    }

    // What changes is read as it is now.
    box.setChecked(false);
    // After unticking, CHECKED must be off.
    EXPECT_TRUE(hasStates(readWindow(box.handle()), {0, STATE_SYSTEM_CHECKED})) << "unticked";
    field.setText("D:\\Ships");
    EXPECT_EQ(readWindow(field.handle()).value, "D:\\Ships");
    bar.setPosition(200);
    // 200 of 200 is read as "100%".
    EXPECT_EQ(readWindow(bar.handle()).value, "100%");
    bar.setRange(0, 0);
    // A range of zero width reads "0%" rather than a division result.
    EXPECT_EQ(readWindow(bar.handle()).value, "0%") << "an empty range";
    boxLabel.setText("Keep two copies");
    // The label's new text is taken as the check box's name, with no call on the check box itself.
    EXPECT_EQ(readWindow(box.handle()).name, "Keep two copies") << "the name follows its label";
}

TEST_F(Accessible, AFormsControlsAreItsBodysChildrenInTheOrderTheyWereMade) {
    Label first(form.body(), {.text = "First", .place = {.bounds = {8, 8}}});
    Button second(form.body(), {.text = "Second", .place = {.bounds = {8, 30, 80, 25}}});
    Label third(form.body(), {.text = "Third", .place = {.bounds = {8, 60}}});
    const AccessibleRef top = AccessibleRef::ofWindow(form.handle());
    // The form's own object has one child, its body, and the controls hang under that.
    ASSERT_EQ(top.childCount(), 1) << "the body";
    // Accessible child ids start at 1.
    const auto body = top.childObject(1);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->read().role, ROLE_SYSTEM_GROUPING);
    const std::vector<Reading> children = body->children();
    // Only the three controls made above are counted, in the order they were made.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].name, "First");
    EXPECT_EQ(children[1].name, "Second");
    EXPECT_EQ(children[1].role, ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(children[2].name, "Third");
}

TEST_F(Accessible, TheTextAreasLinesAreReadOneByOne) {
    Memo log(form.body(), {.place = {.bounds = {8, 8, 380, 200}}});
    log.setAccessibleName("Install log");
    // The text has four line ends, and the third line is empty.
    log.setText(" Unpacking compressed data .. \r\n File Readme.txt written successfully.\r\n\r\n Finished successfully\r\n");
    const AccessibleRef area = AccessibleRef::ofWindow(log.handle());
    const Reading self = area.read();
    EXPECT_EQ(self.role, ROLE_SYSTEM_TEXT);
    EXPECT_EQ(self.name, "Install log");
    const std::vector<Reading> lines = area.children();
    // Leading spaces and the empty third line are kept as they are.
    ASSERT_EQ(lines.size(), 4u) << "the empty line after the last line end is none";
    const char* expected[] = {" Unpacking compressed data .. ", " File Readme.txt written successfully.", "",
                              " Finished successfully"};
    for (size_t at = 0; at < lines.size(); ++at) {
        EXPECT_EQ(lines[at].role, ROLE_SYSTEM_STATICTEXT) << "line " << at + 1;
        EXPECT_EQ(lines[at].name, expected[at]) << "line " << at + 1;
    }
}

TEST_F(Accessible, AnObjectOutlivesItsWindowOnlyAsADisconnectedOne) {
    // Held by a unique_ptr so the control can be deleted while its object reference still lives.
    auto button = std::make_unique<Button>(form.body(), Button::Args{.text = "Install", .place = {.bounds = {8, 8, 80, 25}}});
    Label label(form.body(), {.text = "Progress ...", .place = {.bounds = {8, 40}}});
    const AccessibleRef ofButton = AccessibleRef::ofWindow(button->handle());
    const AccessibleRef ofLabel = AccessibleRef::ofWindow(label.handle());
    const AccessibleRef ofForm = AccessibleRef::ofWindow(form.handle());
    ASSERT_EQ(ofButton.read().name, "Install");

    // The control deleted, and a window destroyed under its control (as its parent's end does).
    button.reset();
    // Here the window goes while the Label object stays, which is the other way a control's window
    // can end.
    DestroyWindow(label.handle());
    for (const AccessibleRef* object : {&ofButton, &ofLabel}) {
        VARIANT self;
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR text = nullptr;
        // Every method of the stale object must answer CO_E_OBJNOTCONNECTED.
        EXPECT_EQ(object->get()->get_accName(self, &text), CO_E_OBJNOTCONNECTED);
        // A failed get_accName leaves its out string unset.
        EXPECT_EQ(text, nullptr);
        VARIANT out;
        EXPECT_EQ(object->get()->get_accRole(self, &out), CO_E_OBJNOTCONNECTED);
        EXPECT_EQ(object->get()->get_accState(self, &out), CO_E_OBJNOTCONNECTED);
        EXPECT_EQ(object->get()->get_accValue(self, &text), CO_E_OBJNOTCONNECTED);
        EXPECT_EQ(object->get()->get_accDefaultAction(self, &text), CO_E_OBJNOTCONNECTED);
        EXPECT_EQ(object->get()->accDoDefaultAction(self), CO_E_OBJNOTCONNECTED);
        EXPECT_EQ(object->get()->get_accFocus(&out), CO_E_OBJNOTCONNECTED);
        LONG count = 0;
        EXPECT_EQ(object->get()->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
        IDispatch* parent = nullptr;
        EXPECT_EQ(object->get()->get_accParent(&parent), CO_E_OBJNOTCONNECTED);
        LONG left, top, width, height;
        EXPECT_EQ(object->get()->accLocation(&left, &top, &width, &height, self), CO_E_OBJNOTCONNECTED);
    }
    // The form's window still exists, so its object still answers.
    EXPECT_EQ(ofForm.read().name, "Kinds of control") << "the form's object is its own";
}

TEST_F(Accessible, ANewTextOrValueIsToldWhenItIsPaintedAndOnlyThen) {
    // The status starts as four spaces, so the first real text counts as a change.
    Label status(form.body(), {.text = "    ", .place = {.bounds = {8, 8}}});
    ProgressBar bar(form.body(), {.place = {.bounds = {8, 40, 300, 17}}, .min = 0, .max = 1000, .position = 0});
    form.show();
    // Paints before the counter exists, so the first paint after creation is not counted.
    paintAndHear(form.handle());
    EventCounter events(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_VALUECHANGE, GetCurrentProcessId());
    const auto names = [&] { return events.count(EVENT_OBJECT_NAMECHANGE, status.handle()); };
    const auto values = [&] { return events.count(EVENT_OBJECT_VALUECHANGE, bar.handle()); };

    // Three steps between two paints are one change on the screen.
    for (const char* step : {"Installing - a", "Installing - b", "Installing - c"}) status.setText(step);
    for (int position : {100, 250, 420}) bar.setPosition(position);
    paintAndHear(form.handle());
    EXPECT_EQ(names(), 1);
    EXPECT_EQ(values(), 1);
    EXPECT_EQ(readWindow(status.handle()).name, "Installing - c");
    // 420 of 1000 is 42.0 percent.
    EXPECT_EQ(readWindow(bar.handle()).value, "42%");

    // Nothing new to say: the same text, or a step too small to move the percentage.
    status.setText("Installing - c");
    // 425 of 1000 is 42.5 percent, which still reads "42%", so even a forced repaint raises no
    // value event.
    bar.setPosition(425);
    // Forces a repaint, so the lack of events is due to no change, not to no painting.
    InvalidateRect(status.handle(), nullptr, FALSE);
    InvalidateRect(bar.handle(), nullptr, FALSE);
    paintAndHear(form.handle());
    EXPECT_EQ(names(), 1);
    EXPECT_EQ(values(), 1);

    status.setText("Installing - d");
    // 430 of 1000 is 43 percent, a new value, so the count rises to 2.
    bar.setPosition(430);
    paintAndHear(form.handle());
    EXPECT_EQ(names(), 2);
    EXPECT_EQ(values(), 2);
    for (const auto& heard : events.heard()) {
        // Every event names the window's client object, not a child.
        EXPECT_EQ(heard.object, OBJID_CLIENT);
        EXPECT_EQ(heard.child, CHILDID_SELF);
    }
}

TEST_F(Accessible, TheFocusMovingToAControlIsToldOnce) {
    Button first(form.body(), {.text = "First", .place = {.bounds = {8, 8, 80, 25}, .tabStop = true}});
    Edit second(form.body(), {.place = {.bounds = {8, 40, 200, 21}, .tabStop = true}});
    CheckBox third(form.body(), {.text = "Third", .place = {.bounds = {8, 70, 80, 17}, .tabStop = true}});
    form.show();
    first.setFocus();
    // The first focus is pumped out before counting begins, so only the moves below are counted.
    EventCounter::pump();
    EventCounter events(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, GetCurrentProcessId());
    // Ends back on the first control, so moving focus back to an earlier control must also be told
    // once.
    for (Control* control : std::initializer_list<Control*>{&second, &third, &first}) {
        control->setFocus();
        EventCounter::pump();
        EXPECT_EQ(events.count(EVENT_OBJECT_FOCUS, control->handle()), 1) << testing::windowText(control->handle());
    }
}

TEST_F(Accessible, AQuestionIsADialogToldAsItOpensAndAFailureNoticeAnAlert) {
    EventCounter events(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_DIALOGSTART, GetCurrentProcessId());
    Reading box, message, icon;
    std::vector<Reading> buttons;
    HWND seen = nullptr;
    // The callback reads the box while it is open and then presses Enter, which picks the default
    // button, Yes.
    testing::whenWindowAppears("TMessageForm", [&](HWND window) {
        seen = window;
        const AccessibleRef dialog = AccessibleRef::ofWindow(window);
        box = dialog.read();
        for (HWND label : testing::childrenOfClass(window, "VantrimLabel")) message = readWindow(label);
        for (HWND picture : testing::childrenOfClass(window, "VantrimIcon")) icon = readWindow(picture);
        for (HWND button : testing::childrenOfClass(window, "Button")) buttons.push_back(readWindow(button));
        testing::pressKey(window, VK_RETURN);
    });
    // question blocks until the box closes, so the readings are complete after it returns.
    EXPECT_EQ(question("Do you wish to view the log?"), kYesResult);
    EventCounter::pump();
    EXPECT_EQ(box.role, ROLE_SYSTEM_DIALOG);
    EXPECT_EQ(box.name, "Confirm");
    EXPECT_EQ(box.description, "Do you wish to view the log?");
    EXPECT_EQ(message.role, ROLE_SYSTEM_STATICTEXT);
    EXPECT_EQ(message.name, "Do you wish to view the log?");
    EXPECT_EQ(icon.role, ROLE_SYSTEM_GRAPHIC) << "the question mark";
    EXPECT_EQ(icon.name, "");
    ASSERT_EQ(buttons.size(), 2u);
    // Sorting by name descending puts "Yes" before "No" whatever the order of the child windows.
    std::sort(buttons.begin(), buttons.end(), [](const Reading& a, const Reading& b) { return a.name > b.name; });
    EXPECT_EQ(buttons[0].name, "Yes");
    EXPECT_EQ(buttons[0].shortcut, "Alt+Y");
    EXPECT_TRUE(hasStates(buttons[0], {STATE_SYSTEM_DEFAULT, 0}));
    EXPECT_EQ(buttons[1].name, "No");
    EXPECT_EQ(buttons[1].shortcut, "Alt+N");
    EXPECT_TRUE(hasStates(buttons[1], {0, STATE_SYSTEM_DEFAULT}));
    EXPECT_EQ(events.count(EVENT_SYSTEM_DIALOGSTART, seen), 1);
    // A question raises the dialog-start event only, never an alert.
    EXPECT_EQ(events.count(EVENT_SYSTEM_ALERT), 0) << "a question is no failure";

    struct Case {
        NoticeKind kind;
        int alerts;
    };
    // An information notice raises no alert and a failure notice raises one, and both raise one
    // dialog start.
    for (const Case c : {Case{NoticeKind::Information, 0}, Case{NoticeKind::Failure, 1}}) {
        // A new counter for each case, so each count covers only that case's notice.
        EventCounter noticeEvents(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_DIALOGSTART, GetCurrentProcessId());
        HWND shown = nullptr;
        testing::whenWindowAppears("TMessageForm", [&](HWND window) {
            shown = window;
            box = readWindow(window);
            testing::pressKey(window, VK_RETURN);
        });
        notice("Installation FAILED", c.kind);
        EventCounter::pump();
        EXPECT_EQ(box.role, ROLE_SYSTEM_DIALOG);
        EXPECT_EQ(box.description, "Installation FAILED");
        EXPECT_EQ(noticeEvents.count(EVENT_SYSTEM_ALERT, shown), c.alerts);
        EXPECT_EQ(noticeEvents.count(EVENT_SYSTEM_DIALOGSTART, shown), 1);
    }
}

TEST_F(Accessible, TheFolderChoosersPartsAreReadAsAFieldAnOutlineAndTwoButtons) {
    Reading chooser, path, tree, ok, cancel;
    std::vector<Reading> items;
    testing::whenWindowAppears("TFolderChooser", [&](HWND window) {
        chooser = readWindow(window);
        path = readWindow(testing::childrenOfClass(window, "Edit").at(0));
        const HWND treeWindow = testing::childrenOfClass(window, "SysTreeView32").at(0);
        const AccessibleRef outline = AccessibleRef::ofWindow(treeWindow);
        tree = outline.read();
        items = outline.children();
        for (HWND button : testing::childrenOfClass(window, "Button")) {
            (testing::windowText(button) == "OK" ? ok : cancel) = readWindow(button);
        }
        // Escape cancels, so choose returns no folder.
        testing::pressKey(window, VK_ESCAPE);
    });
    EXPECT_FALSE(FolderChooser().choose("C:\\windows").has_value()) << "cancelled";
    EXPECT_EQ(chooser.role, ROLE_SYSTEM_DIALOG);
    EXPECT_EQ(chooser.name, "Select directory ...");
    EXPECT_EQ(path.role, ROLE_SYSTEM_TEXT);
    EXPECT_EQ(path.name, "Folder");
    EXPECT_EQ(path.value, "C:\\windows");
    EXPECT_TRUE(hasStates(path, {STATE_SYSTEM_READONLY, 0}));
    EXPECT_EQ(tree.role, ROLE_SYSTEM_OUTLINE);
    EXPECT_EQ(tree.name, "Folders");
    EXPECT_EQ(ok.role, ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(ok.name, "OK");
    EXPECT_TRUE(hasStates(ok, {STATE_SYSTEM_DEFAULT, 0}));
    EXPECT_EQ(cancel.name, "Cancel");

    // The drives at the top level, opened down to the chosen folder, which is selected.
    ASSERT_FALSE(items.empty());
    const Reading* selected = nullptr;
    for (const Reading& item : items) {
        EXPECT_EQ(item.role, ROLE_SYSTEM_OUTLINEITEM) << item.name;
        if (item.state & STATE_SYSTEM_SELECTED) selected = &item;
    }
    // An outline item's value is its depth: 0 for a drive.
    EXPECT_EQ(items.front().value, "0") << "a drive";
    ASSERT_NE(selected, nullptr);
    // Compared without regard to case, since the tree may show the folder's name in any case.
    EXPECT_EQ(lstrcmpiA(selected->name.c_str(), "windows"), 0) << selected->name;
    // The chosen folder sits directly on its drive, so its depth is 1.
    EXPECT_EQ(selected->value, "1");
}

} // namespace
} // namespace vantrim::kit
