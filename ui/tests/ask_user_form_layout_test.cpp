// The overwrite prompt's layout: positions, fonts and frame at 96 and 144 dpi, texts that
// fit, a long path on several lines.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/file_stamp.h"
#include "formats/stamp.h"
#include "formats/tests/temp_folder.h"
#include "script.h"
#include "ui/ask_user_form.h"
#include "ui/kit/application.h"
#include "ui/kit/tests/window_driver.h"

namespace vantrim::ui {
namespace {

using kit::testing::childrenOfClass;
using kit::testing::windowText;
using testing::activeForm;
using testing::placedChildren;
using testing::rectIn;
using testing::Script;

// Class name given to activeForm, so each script step acts on the prompt.
constexpr const char* kForm = "TAskUserForm";

// One control as measured: rect is relative to the body panel, and textSize is the extent of the
// control's whole text in the control's own font, for comparing with rect.
struct Control {
    std::string text;
    RECT rect;        // in the body
    LONG fontHeight;
    std::string face;
    SIZE textSize;    // the text measured in the control's font
};

// Gets the control's font with WM_GETFONT and reads its height and face from the font object. It
// then measures the text with that font selected into the control's DC, selecting the old object
// back before the DC is released.
Control controlOf(HWND hwnd, HWND body) {
    Control c{windowText(hwnd), rectIn(hwnd, body), 0, {}, {}};
    const HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
    LOGFONTA logFont{};
    GetObjectA(font, sizeof logFont, &logFont);
    c.fontHeight = logFont.lfHeight;
    c.face = logFont.lfFaceName;
    const HDC dc = GetDC(hwnd);
    const HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32A(dc, c.text.c_str(), static_cast<int>(c.text.size()), &c.textSize);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return c;
}

struct Seen {
    DWORD style = 0;
    SIZE body{};
    std::vector<Control> labels, buttons;
};

// Records the form's style, the body panel's client size and the controls in the order that the
// expectations index them.
Seen look(HWND form) {
    Seen seen;
    seen.style = static_cast<DWORD>(GetWindowLongPtrA(form, GWL_STYLE));
    const HWND body = childrenOfClass(form, "VantrimPanel").front();
    RECT client;
    GetClientRect(body, &client);
    seen.body = {client.right, client.bottom};
    std::vector<HWND> labels = placedChildren(body, "VantrimLabel");
    const auto path = childrenOfClass(body, "VantrimPathLabel");
    // The path label has its own class, so it is inserted at index 1, after the first label. The
    // test then reads labels 0 to 5 from top to bottom.
    labels.insert(labels.begin() + 1, path.begin(), path.end());
    for (HWND label : labels) seen.labels.push_back(controlOf(label, body));
    // Buttons keep placedChildren's order. In the expectations the four answer buttons come first,
    // left to right, and the check box comes last, which is why the test takes the box from
    // back().
    for (HWND button : placedChildren(body, "Button")) seen.buttons.push_back(controlOf(button, body));
    return seen;
}

// Sends the form a DPI change as the system would, with the same dpi on both axes and a fixed
// suggested rectangle. The tests only measure inside the body, not where the window lands.
void changeDpi(HWND form, int dpi) {
    RECT suggested{40, 30, 1000, 800};
    SendMessageA(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

class AskUserFormLayoutTest : public ::testing::Test {
protected:
    kit::Application app;
    vantrim::testing::TempFolder dir;

    // Shows the prompt for the file, looks at it at each dpi, answers No.
    std::vector<Seen> lookAt(const std::string& target, std::vector<int> dpis) {
        std::vector<Seen> seen;
        // seen is captured by reference, so it is filled by the time askUserOverwrite returns. The
        // dpis are looked at in the order given, each after the previous change.
        Script script;
        for (int dpi : dpis)
            script.then(activeForm(kForm), [&seen, dpi](HWND form) {
                changeDpi(form, dpi);
                seen.push_back(look(form));
            });
        script.then(activeForm(kForm), [](HWND form) {
            // The click is posted, not sent, so the step returns before the prompt closes.
            for (HWND button : childrenOfClass(form, "Button"))
                if (windowText(button) == "No") PostMessageA(button, BM_CLICK, 0, 0);
        });
        askUserOverwrite(target, joinStamp({2020, 5, 17, 10, 30, 0}));
        return seen;
    }
};

// At 144 dpi the 96 dpi positions grow by 1.5, with halves rounded away from zero. The body goes
// from 645 by 191 to 968 by 287, the 16 margin to 24 and the fonts from -11 and -13 to -17 and
// -20. Button widths of 75 scale to 113 each, so Yes runs from 843 to 956.
TEST_F(AskUserFormLayoutTest, PositionsSizesAndFontsAt96And144Dpi) {
    const std::string target = dir.write("Planner.ini", "old");
    setFileStamp(target, joinStamp({2021, 3, 7, 13, 2, 4}));
    const struct Expected {
        int dpi;
        SIZE body;
        std::vector<POINT> labels;   // left, top, from top to bottom
        std::vector<RECT> buttons;   // the check box, then the buttons from left to right
        LONG dialogFont, valueFont;
    } expected[] = {
        {96,
         {645, 191},
         {{16, 16}, {16, 37}, {16, 56}, {16, 88}, {16, 104}, {16, 136}},
         {{281, 160, 356, 185}, {362, 160, 437, 185}, {481, 160, 556, 185}, {562, 160, 637, 185},
          {16, 168, 217, 185}},
         -11,
         -13},
        {144,
         {968, 287},
         {{24, 24}, {24, 56}, {24, 84}, {24, 132}, {24, 156}, {24, 204}},
         {{422, 240, 535, 278}, {543, 240, 656, 278}, {722, 240, 835, 278}, {843, 240, 956, 278},
          {24, 252, 326, 278}},
         -17,
         -20},
    };
    const std::vector<Seen> seen = lookAt(target, {96, 144});
    ASSERT_EQ(seen.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const Expected& e = expected[i];
        const Seen& s = seen[i];
        SCOPED_TRACE(e.dpi);
        EXPECT_EQ(s.style & (WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX), 0u)
            << "no buttons in the title bar, not resizable";
        EXPECT_EQ(s.body.cx, e.body.cx);
        EXPECT_EQ(s.body.cy, e.body.cy);
        ASSERT_EQ(s.labels.size(), e.labels.size());
        for (size_t l = 0; l < e.labels.size(); ++l) {
            SCOPED_TRACE(s.labels[l].text);
            EXPECT_EQ(s.labels[l].rect.left, e.labels[l].x);
            EXPECT_EQ(s.labels[l].rect.top, e.labels[l].y);
            // Labels 1, 2, 4 and 5 (the path, both dates and the question) use the value font;
            // labels 0 and 3 use the dialog font.
            const bool value = l == 1 || l == 2 || l == 4 || l == 5;
            EXPECT_EQ(s.labels[l].fontHeight, value ? e.valueFont : e.dialogFont);
            EXPECT_EQ(s.labels[l].face, value ? "Verdana" : "Tahoma");
            // The whole text fits in the label, and the label in the dialog.
            EXPECT_GE(s.labels[l].rect.right - s.labels[l].rect.left, s.labels[l].textSize.cx);
            EXPECT_LE(s.labels[l].rect.right, s.body.cx);
        }
        ASSERT_EQ(s.buttons.size(), e.buttons.size());
        for (size_t b = 0; b < e.buttons.size(); ++b) {
            SCOPED_TRACE(s.buttons[b].text);
            EXPECT_EQ(s.buttons[b].rect.left, e.buttons[b].left);
            EXPECT_EQ(s.buttons[b].rect.top, e.buttons[b].top);
            EXPECT_EQ(s.buttons[b].rect.right, e.buttons[b].right);
            EXPECT_EQ(s.buttons[b].rect.bottom, e.buttons[b].bottom);
            EXPECT_EQ(s.buttons[b].fontHeight, e.dialogFont);
            EXPECT_EQ(s.buttons[b].face, "Tahoma");
        }
        // The check box's text fits beside its box.
        const Control& box = s.buttons.back();
        EXPECT_EQ(box.text, "Create backup of your original file(s)");
        // The box also needs room for its glyph beside the text: 18 pixels at 96 dpi, and
        // MulDiv(18, 144, 96) = 27 at 144 dpi.
        EXPECT_GE(box.rect.right - box.rect.left, box.textSize.cx + MulDiv(18, e.dpi, 96));
    }
}

TEST_F(AskUserFormLayoutTest, ALongPathWrapsOnSeveralLinesAndThePromptGrowsBelowIt) {
    const std::string folder = dir / "Vantrim Ship Planning\\Configuration For The Whole Fleet\\Nordic Routes\\"
                                     "Harbour Approaches And Pilot Stations";
    std::filesystem::create_directories(folder);
    const std::string target = folder + "\\Planner Settings For Every Vessel Of The Company.ini";
    vantrim::testing::TempFolder::writeFile(target, "old");
    setFileStamp(target, joinStamp({2021, 3, 7, 13, 2, 4}));
    for (const Seen& s : lookAt(target, {96, 144})) {
        const Control& path = s.labels[1];
        const Control& date = s.labels[2];
        // One line's height is taken from the single-line date label below the path.
        const LONG line = date.rect.bottom - date.rect.top;
        EXPECT_EQ(path.text, target);
        EXPECT_GT(path.textSize.cx, s.body.cx) << "the path is longer than one line";
        // At least 1.8 lines in integer arithmetic. A 13-pixel line asks for 2*13*9/10 = 23
        // pixels, a little less than two full lines.
        EXPECT_GE(path.rect.bottom - path.rect.top, 2 * line * 9 / 10) << "on several lines";
        EXPECT_LE(path.rect.right, s.body.cx);
        EXPECT_GE(date.rect.top, path.rect.bottom) << "the date below the path";
        const RECT& yes = s.buttons[3].rect;
        // The gap under Yes is 6 pixels at a width of 645, scaled by width. A body 968 wide gives
        // 6*968/645 = 9, and one pixel either way is allowed.
        EXPECT_NEAR(s.body.cy - yes.bottom, 6 * s.body.cx / 645, 1) << "the buttons stay at the bottom";
        // The height must exceed the unwrapped 191, scaled by width, by more than half a line.
        EXPECT_GT(s.body.cy, s.body.cx * 191 / 645 + line / 2) << "the prompt grew";
    }
}

} // namespace
} // namespace vantrim::ui
