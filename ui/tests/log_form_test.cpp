// The log viewer, driven through its windows: what it shows, Close, and saving through the
// system's save dialog.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/tests/temp_folder.h"
#include "formats/win32/system_error.h"
#include "script.h"
#include "ui/kit/application.h"
#include "ui/kit/tests/window_driver.h"
#include "ui/log_form.h"

namespace vantrim::ui {
namespace {

using kit::testing::childrenOfClass;
using kit::testing::pressKey;
using kit::testing::windowText;
using testing::activeForm;
using testing::rectIn;
using testing::saveDialog;
using testing::Script;
using testing::systemBox;
using vantrim::testing::TempFolder;

// Window class of the viewer: each script step waits for an active form of this class, and
// windowsOfClass counts what is left of it after showLogForm returns.
constexpr const char* kForm = "TLogForm";

// Looks up a push button by its caption among the form's Button children, so the tests need not
// know control IDs; gives nullptr when no caption matches.
HWND button(HWND form, const std::string& text) {
    for (HWND b : childrenOfClass(form, "Button"))
        if (windowText(b) == text) return b;
    return nullptr;
}
// The log is the viewer's first Edit child; the tests assume the viewer has at least one.
HWND memo(HWND form) { return childrenOfClass(form, "Edit").front(); }
// Posted, not sent, so the script step returns first and the viewer's own message loop runs the
// button's handler, including any modal dialog it opens.
void click(HWND control) { PostMessageA(control, BM_CLICK, 0, 0); }

std::string memoText(HWND form) {
    const HWND edit = memo(form);
    // One more than the length for the terminating zero, then cut to the count GetWindowTextA
    // copied: for a text of 4 characters the buffer is 5 and the result 4.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(edit, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The user types at the start of the text area.
void typeIntoMemo(HWND form, const std::string& text) {
    const HWND edit = memo(form);
    // An empty selection at offset 0 puts the caret before the first character, so the replacement
    // that follows is an insertion there.
    SendMessageA(edit, EM_SETSEL, 0, 0);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

// Two non-ASCII bytes check that the text reaches the memo and the file unchanged; the empty line
// checks that a blank line survives as a bare CR LF.
const std::vector<std::string> kLog = {" Searching for files to remove : bin\\*.tmp",
                                       " File Caf\xE9\\Men\xFC.txt written successfully.", "", " Done."};
// Every line, the last included, ends in CR LF, so the empty third line shows as two CR LF pairs
// in a row.
const std::string kLogText =
    " Searching for files to remove : bin\\*.tmp\r\n File Caf\xE9\\Men\xFC.txt written successfully.\r\n\r\n Done.\r\n";

// Each test gets a fresh application for the windows' message loop and a temporary folder for
// saved files.
class LogFormTest : public ::testing::Test {
protected:
    kit::Application app;
    TempFolder dir;
};

// One script step reads everything while the viewer is up and then presses Close; the checks run
// only after showLogForm has returned.
TEST_F(LogFormTest, ShowsEveryLineWithCrLfAndLaysOutMemoPanelAndButtons) {
    struct {
        std::string caption, text;
        DWORD formStyle = 0, memoStyle = 0;
        RECT memo{}, save{}, close{}, form{};
        SIZE body{};
        int firstLine = -1;
        std::string focus;
    } seen;
    Script script;
    script.then(activeForm(kForm), [&](HWND form) {
        seen.caption = windowText(form);
        seen.text = memoText(form);
        seen.formStyle = static_cast<DWORD>(GetWindowLongPtrA(form, GWL_STYLE));
        seen.memoStyle = static_cast<DWORD>(GetWindowLongPtrA(memo(form), GWL_STYLE));
        // Positions are measured in the body panel's client coordinates, which rectIn gives for
        // each control.
        const HWND body = childrenOfClass(form, "VantrimPanel").front();
        RECT client;
        GetClientRect(body, &client);
        seen.body = {client.right, client.bottom};
        seen.memo = rectIn(memo(form), body);
        seen.save = rectIn(button(form, "Save to file"), body);
        seen.close = rectIn(button(form, "Close"), body);
        GetWindowRect(form, &seen.form);
        seen.firstLine = static_cast<int>(SendMessageA(memo(form), EM_GETFIRSTVISIBLELINE, 0, 0));
        seen.focus = kit::testing::classOf(GetFocus());
        click(button(form, "Close"));
    });
    showLogForm(kLog);
    EXPECT_EQ(script.left(), 0u);
    EXPECT_EQ(seen.caption, "Log details ...");
    EXPECT_EQ(seen.text, kLogText);
    // None of these bits may be set: no system menu, no sizing border, no maximise or minimise
    // box.
    EXPECT_EQ(seen.formStyle & (WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX), 0u);
    EXPECT_EQ(seen.memoStyle & (WS_VSCROLL | WS_HSCROLL | ES_READONLY | ES_MULTILINE),
              static_cast<DWORD>(WS_VSCROLL | ES_MULTILINE)) << "vertical scroll bar only, editable";
    // The memo fills the body's full width and its top 574 rows; both buttons are 75 by 25 and
    // start 9 below it. Save ends at 642, Close starts 6 later at 648 and ends at 723, 13 short of
    // the body's right edge at 736.
    EXPECT_EQ(seen.body.cx, 736);
    EXPECT_EQ(seen.body.cy, 615);
    EXPECT_EQ(seen.memo.left, 0);
    EXPECT_EQ(seen.memo.top, 0);
    EXPECT_EQ(seen.memo.right, 736);
    EXPECT_EQ(seen.memo.bottom, 574);
    EXPECT_EQ(seen.save.left, 567);
    EXPECT_EQ(seen.save.top, 574 + 9);
    EXPECT_EQ(seen.save.right, 567 + 75);
    EXPECT_EQ(seen.save.bottom, 574 + 9 + 25);
    EXPECT_EQ(seen.close.left, 648);
    EXPECT_EQ(seen.close.top, 574 + 9);
    EXPECT_EQ(seen.close.right, 648 + 75);
    EXPECT_EQ(seen.firstLine, 0);
    EXPECT_EQ(seen.focus, "Edit") << "the log has the focus, for the arrow and page keys";
    // Centred on the screen (the work area may leave out a taskbar).
    EXPECT_NEAR((seen.form.left + seen.form.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 2);
    // Vertical tolerance is a twentieth of the screen height, since the placement is near the
    // centre rather than exact.
    EXPECT_NEAR((seen.form.top + seen.form.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2,
                GetSystemMetrics(SM_CYSCREEN) / 20);
    EXPECT_EQ(testing::windowsOfClass(kForm), 0) << "the viewer is destroyed";
}

TEST_F(LogFormTest, AtAHighDpiOnASmallScreenTheLogGetsShorterAndCloseStaysOnTheScreen) {
    RECT form{}, close{}, work{};
    Script script;
    script.then(activeForm(kForm), [&](HWND hwnd) {
        RECT suggested{0, 0, 100, 100};
        // The small suggested rectangle is the one given with the change to 192 dpi, twice the 96
        // the layout above assumes.
        SendMessageA(hwnd, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
        GetWindowRect(hwnd, &form);
        GetWindowRect(button(hwnd, "Close"), &close);
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        click(button(hwnd, "Close"));
    });
    showLogForm(kLog);
    // At twice the scale the body alone would be 1230 tall, so the check only means something when
    // the work area is shorter than that.
    ASSERT_LT(work.bottom - work.top, 2 * 615) << "the screen is small for 192 dpi";
    EXPECT_LE(form.bottom - form.top, work.bottom - work.top);
    EXPECT_LE(close.bottom - form.top, work.bottom - work.top) << "Close is on the screen";
    // The frame splits evenly around a body of 2 × 736, and Close keeps its margin of 13, doubled
    // to 26, from the body's right edge.
    EXPECT_EQ(form.right - close.right, (form.right - form.left - 2 * 736) / 2 + 2 * 13) << "the width stays";
}

// Each way to close must end showLogForm with no viewer left; every case runs its own script and
// viewer.
TEST_F(LogFormTest, CloseEscapeAndTheCloseCommandEndTheViewer) {
    const struct {
        const char* name;
        std::function<void(HWND)> close;
    } cases[] = {
        {"Close", [](HWND form) { click(button(form, "Close")); }},
        {"Escape", [](HWND form) { pressKey(form, VK_ESCAPE); }},
        {"Escape in the log", [](HWND form) { pressKey(memo(form), VK_ESCAPE); }},
        {"Alt+F4", [](HWND form) { PostMessageA(GetFocus(), WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        script.then(activeForm(kForm), c.close);
        showLogForm(kLog);
        EXPECT_EQ(script.left(), 0u);
        EXPECT_EQ(testing::windowsOfClass(kForm), 0);
    }
}

// Four steps each record the focus and press Tab, and the fifth reads the text: the focus wraps
// from Close back to the log, and the unchanged text shows that Tab in the multiline log inserted
// nothing.
TEST_F(LogFormTest, TabGoesFromTheLogToSaveToCloseAndBackWithoutTypingATab) {
    std::vector<std::string> focus;
    std::string text;
    Script script;
    for (int i = 0; i < 4; ++i)
        script.then(activeForm(kForm), [&](HWND form) {
            const HWND at = GetFocus();
            focus.push_back(at == memo(form) ? "the log" : windowText(at));
            pressKey(form, VK_TAB);
        });
    script.then(activeForm(kForm), [&](HWND form) {
        text = memoText(form);
        click(button(form, "Close"));
    });
    showLogForm(kLog);
    EXPECT_EQ(focus, (std::vector<std::string>{"the log", "Save to file", "Close", "the log"}));
    EXPECT_EQ(text, kLogText);
}

TEST_F(LogFormTest, ALogOfTwentyThousandLinesShowsWholeFromTheTopAndTakesMoreTyping) {
    std::vector<std::string> log;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        log.push_back(" File bin\\data\\part" + std::to_string(i) + ".db written successfully.");
        expected += log.back() + "\r\n";
    }
    // About 45 bytes a line times 20,000 lines, far beyond the 32 KB an edit control takes by
    // default.
    ASSERT_GT(expected.size(), 900000u);
    std::string shown, typed;
    int firstLine = -1, lines = 0;
    Script script;
    script.then(activeForm(kForm), [&](HWND form) {
        shown = memoText(form);
        firstLine = static_cast<int>(SendMessageA(memo(form), EM_GETFIRSTVISIBLELINE, 0, 0));
        lines = static_cast<int>(SendMessageA(memo(form), EM_GETLINECOUNT, 0, 0));
        // Typing at the end still goes in: the memo's limit is not the default 32 KB.
        const int end = GetWindowTextLengthA(memo(form));
        // The caret goes to the very end, so the character can only go in if the memo's limit lies
        // above the current length.
        SendMessageA(memo(form), EM_SETSEL, end, end);
        // A single typed 'x', with a repeat count of 1 in lParam.
        SendMessageA(memo(form), WM_CHAR, 'x', 1);
        typed = memoText(form).substr(static_cast<size_t>(end));
        click(button(form, "Close"));
    });
    showLogForm(log);
    EXPECT_EQ(shown.size(), expected.size());
    // Compared by a bare boolean so that a failure does not print both texts of some 900 KB.
    EXPECT_TRUE(shown == expected) << "the text differs";
    EXPECT_EQ(firstLine, 0);
    EXPECT_EQ(lines, 20001) << "every line, and the empty one after the last CR LF";
    EXPECT_EQ(typed, "x");
}

// Both saves write the log as given to the viewer: the line typed into the memo shows there but
// never reaches either file.
TEST_F(LogFormTest, SavesTheLogItselfWithCrLfTwiceWithoutTheMemosEditsAndWithTheDefaultExtension) {
    const std::string first = dir / "first.log", second = dir / "second";
    std::string memoAfterEdit;
    Script script;
    script.then(activeForm(kForm), [&](HWND form) {
        typeIntoMemo(form, "typed by the user\r\n");
        memoAfterEdit = memoText(form);
        click(button(form, "Save to file"));
    });
    script.then(saveDialog(), [&](HWND dialog) { testing::chooseFile(dialog, first); });
    script.then(activeForm(kForm), [&](HWND form) { click(button(form, "Save to file")); });
    script.then(saveDialog(), [&](HWND dialog) { testing::chooseFile(dialog, second); });
    script.then(activeForm(kForm), [&](HWND form) { click(button(form, "Close")); });
    showLogForm(kLog);
    EXPECT_EQ(script.left(), 0u);
    EXPECT_EQ(memoAfterEdit, "typed by the user\r\n" + kLogText);
    EXPECT_EQ(TempFolder::read(first), kLogText);
    // The second name was chosen without an extension, so the saved file carries ".log".
    EXPECT_EQ(TempFolder::read(second + ".log"), kLogText) << "the default extension is added";
}

// Declining the replace question goes back to the save dialog with the old file of 5,000 bytes
// intact; accepting replaces it with the empty log's zero bytes.
TEST_F(LogFormTest, AnEmptyLogGivesAnEmptyFileAndAnExistingFileIsReplacedOnlyAfterAsking) {
    const std::string path = dir.write("old.log", std::string(5000, 'o'));
    std::string asked;
    std::uintmax_t sizeAfterDeclining = 0;
    Script script;
    script.then(activeForm(kForm), [&](HWND form) { click(button(form, "Save to file")); });
    script.then(saveDialog(), [&](HWND dialog) { testing::chooseFile(dialog, path); });
    script.then(systemBox(), [&](HWND box) {
        asked = testing::boxText(box);
        testing::pressButton(box, IDNO);
    });
    script.then(saveDialog(), [&](HWND dialog) {
        sizeAfterDeclining = TempFolder::read(path).size();
        testing::chooseFile(dialog, path);
    });
    script.then(systemBox(), [&](HWND box) { testing::pressButton(box, IDYES); });
    script.then(activeForm(kForm), [&](HWND form) { click(button(form, "Close")); });
    // An empty log, to check that saving it gives a file of zero bytes.
    showLogForm({});
    EXPECT_EQ(script.left(), 0u);
    EXPECT_NE(asked.find("replace"), std::string::npos) << "asked before replacing: " << asked;
    EXPECT_EQ(sizeAfterDeclining, 5000u) << "declining returns to the save dialog, the file untouched";
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(LogFormTest, AFileThatCannotBeCreatedGivesTheErrorBoxAndTheViewerStaysOpenForAnotherSave) {
    const std::string busy = dir / "busy.log", good = dir / "good.log";
    // Another program holds the file open without sharing.
    const HANDLE held = CreateFileA(busy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string error;
    bool openAfterError = false;
    Script script;
    script.then(activeForm(kForm), [&](HWND form) { click(button(form, "Save to file")); });
    script.then(saveDialog(), [&](HWND dialog) { testing::chooseFile(dialog, busy); });
    // The file already exists, so the replace question comes before the error.
    script.then(systemBox(), [&](HWND box) { testing::pressButton(box, IDYES); });   // replace it?
    script.then(systemBox(), [&](HWND box) {
        error = testing::boxText(box);
        testing::pressButton(box, IDOK);
    });
    script.then(activeForm(kForm), [&](HWND form) {
        openAfterError = IsWindowVisible(form);
        click(button(form, "Save to file"));
    });
    script.then(saveDialog(), [&](HWND dialog) { testing::chooseFile(dialog, good); });
    script.then(activeForm(kForm), [&](HWND form) { click(button(form, "Close")); });
    showLogForm(kLog);
    // The handle stays open until the viewer has returned, so the file is held for the whole
    // failed save.
    CloseHandle(held);
    EXPECT_EQ(script.left(), 0u);
    // The error box appends a full stop where the system's text has none.
    std::string expected = "Cannot create file \"" + busy + "\". " + win32::systemErrorText(ERROR_SHARING_VIOLATION);
    if (expected.back() != '.') expected += '.';
    EXPECT_EQ(error, expected);
    EXPECT_TRUE(openAfterError);
    EXPECT_EQ(TempFolder::read(good), kLogText);
}

} // namespace
} // namespace vantrim::ui
