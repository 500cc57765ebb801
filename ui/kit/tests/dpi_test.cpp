// Scaling: every position, size and font follows the dpi of the monitor.
#include <gtest/gtest.h>

#include "ui/kit/application.h"
#include "ui/kit/button.h"
#include "ui/kit/form.h"
#include "ui/kit/label.h"

namespace vantrim::kit {
namespace {

// Converts the window's screen rectangle into the parent's client coordinates. A count of 2 makes
// MapWindowPoints treat the RECT as two POINTs.
RECT rectIn(HWND child, HWND parent) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// GetClientRect always gives left and top as 0, so right and bottom are the width and the height.
SIZE clientSize(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return {r.right, r.bottom};
}

// Returns the lfHeight of the font the control reports. A negative value is the character height
// in pixels, so -24 means 24 pixels.
LONG fontHeight(HWND hwnd) {
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font.lfHeight;
}

// Stands in for a monitor change by sending WM_DPICHANGED with the same x and y dpi. The suggested
// rectangle's top-left corner (40, 30) is where the form is expected to move.
void changeDpi(Form& form, int dpi) {
    RECT suggested{40, 30, 1000, 800};
    SendMessageA(form.handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// The designed sizes are for 96 dpi; at 144 dpi everything is scaled by 1.5. The button at 10, 20,
// 76 by 26 becomes 15, 30, 114 by 39, and its 16-pixel font becomes -24. The form's 11 becomes
// 16.5, which rounds to -17. The body grows from 200 by 100 to 300 by 150. The 40-high bottom
// panel becomes 60 high, so its top is 150 - 60 = 90.
TEST(Dpi, At144DpiEveryPositionSizeAndFontIsHalfAsLargeAgain) {
    Application app;
    Form form({.clientWidth = 200, .clientHeight = 100, .font = {"Tahoma", 11}});
    Button button(form.body(), {.text = "Install", .place = {.bounds = {10, 20, 76, 26}}, .font = Font{"Verdana", 16}});
    Panel bottom(form.body(), {.place = {.bounds = {0, 0, 0, 40}, .align = Align::Bottom}});
    Label label(bottom, {.text = "Progress ...", .place = {.bounds = {8, 4}}});
    // Setting 96 first fixes a baseline whatever dpi the test machine has. The label and the body
    // are measured at that baseline.
    changeDpi(form, 96);
    ASSERT_EQ(form.dpi(), 96);
    const RECT labelAt96 = rectIn(label.handle(), bottom.handle());
    const RECT bodyAt96 = rectIn(form.body().handle(), form.handle());

    changeDpi(form, 144);
    EXPECT_EQ(form.dpi(), 144);
    const RECT buttonRect = rectIn(button.handle(), form.body().handle());
    EXPECT_EQ(buttonRect.left, 15);
    EXPECT_EQ(buttonRect.top, 30);
    EXPECT_EQ(buttonRect.right - buttonRect.left, 114);
    EXPECT_EQ(buttonRect.bottom - buttonRect.top, 39);
    EXPECT_EQ(fontHeight(button.handle()), -24);
    EXPECT_EQ(fontHeight(label.handle()), -17);   // the form's font, 11 at 96 dpi
    EXPECT_EQ(clientSize(form.body().handle()).cx, 300);
    EXPECT_EQ(clientSize(form.body().handle()).cy, 150);
    const RECT bottomRect = rectIn(bottom.handle(), form.body().handle());
    EXPECT_EQ(bottomRect.top, 90);
    EXPECT_EQ(bottomRect.right - bottomRect.left, 300);
    EXPECT_EQ(bottomRect.bottom - bottomRect.top, 60);
    // The label measures its text again: the text still fits.
    const RECT labelAt144 = rectIn(label.handle(), bottom.handle());
    EXPECT_EQ(labelAt144.left, 12);
    // The label must grow by at least 1.4, not exactly 1.5. Multiplying both sides by 10 keeps the
    // comparison in integers.
    EXPECT_GE((labelAt144.right - labelAt144.left) * 10, (labelAt96.right - labelAt96.left) * 14);
    EXPECT_GE((labelAt144.bottom - labelAt144.top) * 10, (labelAt96.bottom - labelAt96.top) * 14);
    // The frame grows too: the body sits one and a half times as far in.
    const RECT body = rectIn(form.body().handle(), form.handle());
    // The frame's thickness scales too, so the body's offset inside the form is MulDiv of its
    // 96-dpi offset.
    EXPECT_EQ(body.top, MulDiv(bodyAt96.top, 144, 96));
    // And the form moved to where the system suggested.
    RECT window;
    GetWindowRect(form.handle(), &window);
    EXPECT_EQ(window.left, 40);
    EXPECT_EQ(window.top, 30);

    // Going back to 96 restores the designed values exactly: right edge 10 + 76 = 86, font -16,
    // body width 200.
    changeDpi(form, 96);
    EXPECT_EQ(rectIn(button.handle(), form.body().handle()).right, 86);
    EXPECT_EQ(fontHeight(button.handle()), -16);
    EXPECT_EQ(clientSize(form.body().handle()).cx, 200);
}

// One form passes through all three scales. At 120 dpi (×1.25), 10 → 12.5 → 13, 26 → 32.5 → 33,
// and 11 → 13.75 → -14.
TEST(Dpi, PositionsSizesAndFontsAtTheCommonScales) {
    const struct {
        int dpi;
        // In this table, right and bottom hold the width and the height, not edges.
        RECT button;   // left, top, width, height in the body
        LONG buttonFont, formFont;
        SIZE body;
    } cases[] = {
        {120, {13, 25, 95, 33}, -20, -14, {250, 125}},
        {144, {15, 30, 114, 39}, -24, -17, {300, 150}},
        {192, {20, 40, 152, 52}, -32, -22, {400, 200}},
    };
    Application app;
    Form form({.clientWidth = 200, .clientHeight = 100, .font = {"Tahoma", 11}});
    Button button(form.body(), {.text = "Install", .place = {.bounds = {10, 20, 76, 26}}, .font = Font{"Verdana", 16}});
    Label label(form.body(), {.text = "Progress ...", .place = {.bounds = {8, 60}}});
    // The cases run one after another on the same controls. The 144 row still expects 15, while 13
    // × 144 / 120 would give 16. So each scale must come from the 96-dpi design, not from the
    // previous scale.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        changeDpi(form, c.dpi);
        const RECT r = rectIn(button.handle(), form.body().handle());
        EXPECT_EQ(r.left, c.button.left);
        EXPECT_EQ(r.top, c.button.top);
        EXPECT_EQ(r.right - r.left, c.button.right);
        EXPECT_EQ(r.bottom - r.top, c.button.bottom);
        EXPECT_EQ(fontHeight(button.handle()), c.buttonFont);
        EXPECT_EQ(fontHeight(label.handle()), c.formFont);
        EXPECT_EQ(clientSize(form.body().handle()).cx, c.body.cx);
        EXPECT_EQ(clientSize(form.body().handle()).cy, c.body.cy);
    }
}

} // namespace
} // namespace vantrim::kit
