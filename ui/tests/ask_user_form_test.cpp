// The overwrite prompt, driven through its windows: its answers, its keys, its dates, its
// layout and its stamp error.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/error.h"
#include "formats/file_stamp.h"
#include "formats/stamp.h"
#include "formats/tests/temp_folder.h"
#include "script.h"
#include "ui/ask_user_form.h"
#include "ui/kit/application.h"
#include "ui/kit/form.h"
#include "ui/kit/tests/window_driver.h"

namespace vantrim::ui {
namespace {

using kit::testing::childrenOfClass;
using kit::testing::classOf;
using kit::testing::pressKey;
using kit::testing::windowText;
using testing::activeForm;
using testing::rectIn;
using testing::Script;

constexpr const char* kForm = "TAskUserForm";

// Packs a date and time with joinStamp. Hour, minute and second default to 0, so stampOf(2022, 12,
// 31) is midnight.
std::uint32_t stampOf(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return joinStamp({y, mo, d, h, mi, s}); }

// Searches buttons, then plain labels, then the path label for an exact text, so No does not match
// No to all. The first match wins, and null comes back when none matches.
HWND childWithText(HWND form, const std::string& text) {
    for (const char* className : {"Button", "VantrimLabel", "VantrimPathLabel"})
        for (HWND child : childrenOfClass(form, className))
            if (windowText(child) == text) return child;
    return nullptr;
}

HWND checkBox(HWND form) { return childWithText(form, "Create backup of your original file(s)"); }
bool ticked(HWND form) { return SendMessageA(checkBox(form), BM_GETCHECK, 0, 0) == BST_CHECKED; }
// Posted, so a step can click and return before the prompt reacts.
void click(HWND control) { PostMessageA(control, BM_CLICK, 0, 0); }

// The texts of every label, from top to bottom.
std::vector<std::string> labelTexts(HWND form) {
    std::vector<HWND> labels = childrenOfClass(form, "VantrimLabel");
    const auto paths = childrenOfClass(form, "VantrimPathLabel");
    labels.insert(labels.end(), paths.begin(), paths.end());
    std::sort(labels.begin(), labels.end(),
              [form](HWND a, HWND b) { return rectIn(a, form).top < rectIn(b, form).top; });
    std::vector<std::string> texts;
    for (HWND label : labels) texts.push_back(windowText(label));
    return texts;
}

class AskUserFormTest : public ::testing::Test {
protected:
    // Every test starts from an existing Planner.ini whose stamp differs from packageStamp.
    AskUserFormTest() {
        target = dir.write("Planner.ini", "old");
        setFileStamp(target, stampOf(2021, 3, 7, 13, 2, 4));
    }
    kit::Application app;
    vantrim::testing::TempFolder dir;
    std::string target;
    const std::uint32_t packageStamp = stampOf(2020, 5, 17, 10, 30, 0);
};

// Each case may untick the box and then answers, and the test checks the result, the backup flag,
// that both steps ran and that no prompt window is left. Running all cases in one test shows that
// the box starts ticked on every showing, even after an earlier case left it unticked.
TEST_F(AskUserFormTest, EachAnswerGivesItsResultAndTheBoxStateAndTheBoxIsTickedAgainNextTime) {
    const struct {
        const char* name;
        std::function<void(HWND)> answer;
        bool untick;
        int result;
    } cases[] = {
        {"Yes", [](HWND f) { click(childWithText(f, "Yes")); }, false, 6},
        {"No", [](HWND f) { click(childWithText(f, "No")); }, true, 7},
        {"Yes to all", [](HWND f) { click(childWithText(f, "Yes to all")); }, true, 10},
        {"No to all", [](HWND f) { click(childWithText(f, "No to all")); }, false, 9},
        {"No to all, unticked", [](HWND f) { click(childWithText(f, "No to all")); }, true, 9},
        // Alt+F4, the system's close command: there is no close box.
        {"Alt+F4", [](HWND f) { PostMessageA(GetFocus(), WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29)); }, true, 2},
        {"close command", [](HWND f) { PostMessageA(f, WM_SYSCOMMAND, SC_CLOSE, 0); }, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool tickedAtFirst = false;
        Script script;
        script.then(activeForm(kForm), [&](HWND form) {
            tickedAtFirst = ticked(form);
            // A click toggles the box, and the next step checks that it took.
            if (c.untick) click(checkBox(form));
        });
        script.then(activeForm(kForm), [&](HWND form) {
            EXPECT_EQ(ticked(form), !c.untick);
            c.answer(form);
        });
        const OverwriteAnswer answer = askUserOverwrite(target, packageStamp);
        // Both script steps must have run before the prompt closed.
        EXPECT_EQ(script.left(), 0u);
        EXPECT_TRUE(tickedAtFirst) << "ticked at every showing";
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.backup, !c.untick);
        EXPECT_EQ(testing::windowsOfClass(kForm), 0) << "the prompt is destroyed";
    }
}

TEST_F(AskUserFormTest, FocusStartsOnYesAndTabGoesNoYesToAllNoToAllTheBoxAndBackToYes) {
    std::vector<std::string> focus;
    Script script;
    const auto noteFocus = [&](HWND form) {
        focus.push_back(windowText(GetFocus()));
        pressKey(form, VK_TAB);
    };
    // Each step notes the focus and then presses Tab. Six steps give Yes, No, Yes to all, No to
    // all, the box and Yes again, and leave the focus on No. Escape must not close the prompt, and
    // Enter then presses No, giving 7 instead of the 6 of an immediate Enter.
    for (int i = 0; i < 6; ++i) script.then(activeForm(kForm), noteFocus);
    script.then(activeForm(kForm), [&](HWND form) { pressKey(form, VK_ESCAPE); });
    script.then(activeForm(kForm), [&](HWND form) {
        focus.push_back(windowText(GetFocus()));
        pressKey(form, VK_RETURN);
    });
    EXPECT_EQ(askUserOverwrite(target, packageStamp).result, 7) << "Enter pressed the focused \"No\"";
    EXPECT_EQ(focus, (std::vector<std::string>{"Yes", "No", "Yes to all", "No to all",
                                               "Create backup of your original file(s)", "Yes", "No"}));
}

// Two separate runs. In the first, Enter at once gives the same result as Yes. In the second,
// Escape leaves the prompt open, Tab moves the focus to No and Space presses it.
TEST_F(AskUserFormTest, KeysEnterAtOnceIsYesEscapeDoesNothingSpacePressesTheFocusedButton) {
    {
        Script script;
        script.then(activeForm(kForm), [](HWND form) { pressKey(form, VK_RETURN); });
        EXPECT_EQ(askUserOverwrite(target, packageStamp).result, 6);
    }
    {
        bool openAfterEscape = false;
        Script script;
        script.then(activeForm(kForm), [](HWND form) { pressKey(form, VK_ESCAPE); });
        script.then(activeForm(kForm), [&](HWND form) {
            openAfterEscape = IsWindowVisible(form);
            pressKey(form, VK_TAB);
        });
        script.then(activeForm(kForm), [](HWND form) { pressKey(form, VK_SPACE); });
        EXPECT_EQ(askUserOverwrite(target, packageStamp).result, 7) << "Space pressed \"No\"";
        EXPECT_TRUE(openAfterEscape);
    }
}

// In the midnight case the dates are expected without a time part.
TEST_F(AskUserFormTest, ShowsTheExistingFilesDateAboveAndThePackageCopysBelow) {
    const struct {
        const char* name;
        std::uint32_t existing, package;
        const char* existingText;
        const char* packageText;
    } cases[] = {
        {"different", stampOf(2021, 3, 7, 13, 2, 4), stampOf(2020, 5, 17, 10, 30, 0), "3/7/2021 1:02:04 PM",
         "5/17/2020 10:30:00 AM"},
        {"equal", stampOf(2019, 11, 2, 8, 0, 0), stampOf(2019, 11, 2, 8, 0, 0), "11/2/2019 8:00:00 AM",
         "11/2/2019 8:00:00 AM"},
        {"midnight", stampOf(2022, 12, 31), stampOf(2001, 1, 1), "12/31/2022", "1/1/2001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The existing file's stamp is rewritten for each case, and a result of 0 is required.
        ASSERT_EQ(setFileStamp(target, c.existing), 0);
        std::vector<std::string> texts;
        std::string caption;
        Script script;
        // Reads the caption and the labels, then answers No so that askUserOverwrite returns.
        script.then(activeForm(kForm), [&](HWND form) {
            caption = windowText(form);
            texts = labelTexts(form);
            click(childWithText(form, "No"));
        });
        askUserOverwrite(target, c.package);
        EXPECT_EQ(caption, "Please select action ..");
        EXPECT_EQ(texts, (std::vector<std::string>{
                             "The installer have found the following file already present on your system :", target,
                             c.existingText, "This installer carries a copy of the file with the following filedate :",
                             c.packageText, "Do you wish to overwrite?"}));
    }
}

// Every case must throw before the prompt appears, so the step never runs and no prompt window is
// left. A missing file, a file held open and bad package stamps all give the same message.
TEST_F(AskUserFormTest, AStampThatIsNoDateRaisesBeforeAnythingIsShownAndLeavesNoWindow) {
    // Another program holds this one open without sharing: it cannot be opened for update.
    const std::string held = dir.write("Held.ini", "old");
    // Share mode 0 keeps any other opening from succeeding while holder is open; the handle is
    // closed after the loop.
    const HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const struct {
        const char* name;
        std::string path;
        std::uint32_t package;
    } cases[] = {
        {"existing file missing", dir / "Gone.ini", packageStamp},
        {"existing file held open", held, packageStamp},
        {"package stamp 0", target, 0},
        {"package stamp -1", target, 0xFFFFFFFF},
        {"package month 13", target, stampOf(2020, 1, 1) + (12u << 21)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool shown = false;
        Script script;
        script.then(activeForm(kForm), [&](HWND form) {
            shown = true;
            click(childWithText(form, "No"));
        });
        std::string message;
        // A call that returns without throwing leaves message empty, which fails the check below.
        try {
            askUserOverwrite(c.path, c.package);
        } catch (const Error& error) {
            message = error.message();
        }
        EXPECT_EQ(message, "Invalid argument to date encode");
        EXPECT_FALSE(shown);
        EXPECT_EQ(testing::windowsOfClass(kForm), 0);
    }
    CloseHandle(holder);
}

// After terminate, askUserOverwrite must return 2 with backup set and without showing the prompt,
// so the step that would click Yes never runs.
TEST_F(AskUserFormTest, AfterTheEndRequestThePromptAnswersTwoAtOnce) {
    app.terminate();
    bool shown = false;
    Script script;
    script.then(activeForm(kForm), [&](HWND form) {
        shown = true;
        click(childWithText(form, "Yes"));
    });
    const OverwriteAnswer answer = askUserOverwrite(target, packageStamp);
    EXPECT_EQ(answer.result, 2);
    EXPECT_TRUE(answer.backup);
    EXPECT_FALSE(shown);
}

} // namespace
} // namespace vantrim::ui
