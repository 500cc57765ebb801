// The main window as it is made: every control's place, text, font, colour, visibility and
// creation order, at 96 dpi and at 144 dpi, and the frame around it.
#include <gtest/gtest.h>

#include <map>

#include "ui/tests/setup_form_fixture.h"

namespace vantrim::ui::testing {
namespace {

// In a row's width, kAuto means the label is not checked for an exact size, only for being at
// least as wide and as tall as its text. Such rows put kAuto in both width and height, and
// checkLayout looks only at the width to choose.
constexpr int kAuto = -1;   // a label that sizes itself to its text

// Turns a pointer to a member into a plain function, so each row of kLayout can hold a fixed
// accessor in a constant table; member<&SetupForm::Edit1> returns the form's Edit1 as a
// kit::Control reference.
template <auto Member>
kit::Control& member(SetupForm& form) {
    return form.*Member;
}

// One row per control, with places and sizes in 96-dpi units; each is scaled with MulDiv(value,
// dpi, 96) when checked, so Button5's left of 622 becomes 933 at 144 dpi.
struct Expected {
    const char* name;
    kit::Control& (*control)(SetupForm&);
    int left, top, width, height;
    const char* text;
    // Compared against the negative height -MulDiv(font, dpi, 96), so 16 at 144 dpi must read -24.
    int font;   // character height at 96 dpi; 0 for controls that show no text
    bool visible;
};

// The places after the creation step: the banner and the header text above the window, the
// command buttons below the panel's visible area (see CommandButtonsStartBelowThePanel).
const Expected kLayout[] = {
    {"Image1", &member<&SetupForm::Image1>, 0, -53, 803, 53, "", 0, true},
    {"cxGroupBox1", &member<&SetupForm::cxGroupBox1>, 0, 47, 803, 398, "", 0, true},
    {"Label4", &member<&SetupForm::Label4>, 5, -48, 643, 34, "ShipName", 21, true},
    {"Label3", &member<&SetupForm::Label3>, 8, 19, kAuto, kAuto,
     "Thank you for installing Vantrim. We are confident that you will experience Vantrim as a", 16, true},
    {"Label5", &member<&SetupForm::Label5>, 8, 39, kAuto, kAuto,
     "professional and valuable program to ease the planning of your ship. Please don't hesitate", 16, true},
    {"Label6", &member<&SetupForm::Label6>, 8, 59, kAuto, kAuto,
     "to contact us if you experience any problems and/or if you have suggestions that may improve", 16, true},
    {"Label7", &member<&SetupForm::Label7>, 8, 80, kAuto, kAuto, "your experience with Vantrim.", 16, true},
    {"Label8", &member<&SetupForm::Label8>, 86, 125, kAuto, kAuto, "If you need help installing Vantrim, please contact", 16,
     true},
    {"Label10", &member<&SetupForm::Label10>, 526, 125, kAuto, kAuto, "support@orvik-maritime.no", 16, true},
    {"Label9", &member<&SetupForm::Label9>, 86, 146, kAuto, kAuto, "If you have suggestions, please contact", 16, true},
    {"Label11", &member<&SetupForm::Label11>, 420, 146, kAuto, kAuto, "development@orvik-maritime.no", 16, true},
    {"Label2", &member<&SetupForm::Label2>, 86, 189, kAuto, kAuto, "Current installation path :", 16, true},
    {"Edit1", &member<&SetupForm::Edit1>, 86, 211, 530, 21, "", 11, true},
    {"Button5", &member<&SetupForm::Button5>, 622, 208, 76, 25, "Change", 15, true},
    {"CheckBox1", &member<&SetupForm::CheckBox1>, 86, 238, 17, 17, "", 11, true},
    {"cxLabel1", &member<&SetupForm::cxLabel1>, 104, 238, kAuto, kAuto, "Create backup of any prior installation (Recommended)",
     13, true},
    {"Label14", &member<&SetupForm::Label14>, 86, 284, kAuto, kAuto, "Progress ...", 16, true},
    {"ProgressBar1", &member<&SetupForm::ProgressBar1>, 86, 310, 612, 17, "", 0, true},
    {"Label1", &member<&SetupForm::Label1>, 86, 337, kAuto, kAuto, "    ", 11, true},
    {"Button4", &member<&SetupForm::Button4>, 86, 421, 200, 25, "Install", 15, true},
    {"Button6", &member<&SetupForm::Button6>, 292, 421, 200, 25, "Restore backup", 15, false},
    {"Button3", &member<&SetupForm::Button3>, 498, 421, 200, 25, "Close", 15, true},
};

// Each test gets a new form from makeForm as it starts, built before any test body runs.
class Layout : public SetupFormTest {
protected:
    void changeDpi(int dpi) {
        RECT suggested{40, 30, 1400, 900};
        SendMessageA(form->handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        ASSERT_EQ(form->dpi(), dpi);
    }

    // Positions are taken relative to each control's own parent, so controls on the panel are
    // measured inside cxGroupBox1 and the banner's controls inside the body.
    void checkLayout(int dpi) {
        for (const Expected& e : kLayout) {
            SCOPED_TRACE(std::string(e.name) + " at " + std::to_string(dpi) + " dpi");
            const kit::Control& control = e.control(*form);
            const RECT r = rectIn(control.handle(), GetParent(control.handle()));
            EXPECT_EQ(r.left, MulDiv(e.left, dpi, 96));
            EXPECT_EQ(r.top, MulDiv(e.top, dpi, 96));
            // MulDiv rounds half away from zero, so Button4's 200 by 25 at 144 dpi is expected as
            // 300 by 38.
            if (e.width != kAuto) {
                EXPECT_EQ(r.right - r.left, MulDiv(e.width, dpi, 96));
                EXPECT_EQ(r.bottom - r.top, MulDiv(e.height, dpi, 96));
            } else {
                // A label as large as its text: nothing of it is cut off.
                const HDC dc = GetDC(control.handle());
                // The text is measured in the font the label itself holds, and the previous font
                // is selected back before the DC is released.
                const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control.handle(), WM_GETFONT, 0, 0)));
                SIZE extent{};
                GetTextExtentPoint32A(dc, e.text, static_cast<int>(strlen(e.text)), &extent);
                SelectObject(dc, old);
                ReleaseDC(control.handle(), dc);
                EXPECT_GE(r.right - r.left, extent.cx);
                EXPECT_GE(r.bottom - r.top, extent.cy);
            }
            // Exact text, so Label1's four spaces must be there too.
            EXPECT_EQ(windowText(control.handle()), e.text);
            if (e.font) {
                EXPECT_EQ(fontHeight(control.handle()), -MulDiv(e.font, dpi, 96));
            }
            // IsWindowVisible also needs every parent to be visible, which is why the form is
            // shown before the first check; Button6 is expected hidden.
            EXPECT_EQ(IsWindowVisible(control.handle()) != FALSE, e.visible);
        }
    }

    kit::FormPtr<SetupForm> form = makeForm();
};

// Going 96, then 144, then back to 96 checks that scaling returns exactly to the first layout,
// with no rounding carried over from the 144-dpi step.
TEST_F(Layout, EveryControlHasItsPlaceTextFontAndVisibilityAt96And144Dpi) {
    changeDpi(96);
    form->show();
    checkLayout(96);
    changeDpi(144);
    checkLayout(144);
    changeDpi(96);
    checkLayout(96);
}

TEST_F(Layout, ControlsAreMadeInTheDesignOrderLaterOnesOnTop) {
    std::map<HWND, std::string> names;
    for (const Expected& e : kLayout) names[e.control(*form).handle()] = e.name;
    const auto bottomUp = [&](HWND parent) {
        std::vector<std::string> order;
        // Starting at the last child and following GW_HWNDPREV lists the children from the bottom
        // of the z-order to the top; a child missing from kLayout shows up by its class name, so
        // an extra window fails the comparison.
        for (HWND child = GetWindow(GetWindow(parent, GW_CHILD), GW_HWNDLAST); child; child = GetWindow(child, GW_HWNDPREV))
            order.push_back(names.count(child) ? names[child] : classOf(child));
        return order;
    };
    EXPECT_EQ(bottomUp(form->body().handle()), (std::vector<std::string>{"Image1", "cxGroupBox1", "Label4"}));
    EXPECT_EQ(bottomUp(form->cxGroupBox1.handle()),
              (std::vector<std::string>{"Label3", "Label5", "Label6", "Label7", "Label8", "Label10", "Label9", "Label11",
                                        "Label2", "Edit1", "Button5", "CheckBox1", "cxLabel1", "Label14",
                                        "ProgressBar1", "Label1", "Button4", "Button6", "Button3"}));
}

TEST_F(Layout, ColoursAndSettingsOfTheControls) {
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_EQ(form->Label4.colour(), RGB(255, 255, 255));
    EXPECT_EQ(form->Label10.colour(), RGB(0, 0, 255));
    EXPECT_EQ(form->Label11.colour(), RGB(0, 0, 255));
    for (const kit::Label* label : {&form->Label3, &form->Label5, &form->Label6, &form->Label7, &form->Label8,
                                    &form->Label9, &form->Label2, &form->cxLabel1, &form->Label14, &form->Label1})
        EXPECT_EQ(label->colour(), text) << windowText(label->handle());
    // The folder box's colour is checked against a system colour read at test time, so the
    // expectation follows the current scheme.
    EXPECT_EQ(form->Edit1.colour(), GetSysColor(27));
    EXPECT_TRUE(form->CheckBox1.checked());
    // Every button is a tab stop, so that the keyboard reaches Install and Close again.
    for (const kit::Control* tabStop : std::initializer_list<const kit::Control*>{
             &form->Edit1, &form->Button5, &form->CheckBox1, &form->Button4, &form->Button6, &form->Button3})
        EXPECT_TRUE(tabStop->tabStop()) << windowText(tabStop->handle());
    EXPECT_EQ(form->cancelButton(), &form->Button3);
    EXPECT_EQ(form->Timer1.interval(), 50u);
    EXPECT_EQ(form->Timer2.interval(), 20u);
    EXPECT_FALSE(form->Timer1.enabled());
    EXPECT_FALSE(form->Timer2.enabled());
}

TEST_F(Layout, TheWindowHasItsCaptionFixedFrameAndClientAreaAndIsCentredWhenShown) {
    EXPECT_EQ(windowText(form->handle()), "Installer | Vantrim | \xA9 2026 Orvik Maritime Software AS");
    EXPECT_EQ(classOf(form->handle()), "TSetupForm");
    const LONG_PTR style = GetWindowLongPtrA(form->handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    RECT body;
    GetClientRect(form->body().handle(), &body);
    // At 144 dpi the body must be 1205 by 668, since 803 and 445 are each scaled up from the half
    // pixel.
    EXPECT_EQ(body.right, MulDiv(803, form->dpi(), 96));
    EXPECT_EQ(body.bottom, MulDiv(445, form->dpi(), 96));
    EXPECT_EQ(form->colour(), RGB(255, 255, 255));

    form->show();
    RECT window;
    GetWindowRect(form->handle(), &window);
    MONITORINFO monitor{sizeof monitor};
    GetMonitorInfoA(MonitorFromWindow(form->handle(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    // Comparing the sums of opposite edges avoids halving, and a tolerance of 1 in the sum allows
    // half a pixel of offset when the free space is odd.
    EXPECT_LE(std::abs((window.left + window.right) - (area.left + area.right)), 1);
    EXPECT_LE(std::abs((window.top + window.bottom) - (area.top + area.bottom)), 1);
}

TEST_F(Layout, CommandButtonsStartBelowThePanelAt55PixelsAboveTheOuterHeight) {
    // The outer height: the client area, the title bar and the frame of the window.
    RECT window;
    GetWindowRect(form->handle(), &window);
    EXPECT_EQ(window.bottom - window.top, MulDiv(form->outerHeight(), form->dpi(), 96));
    // 445 + 30 + 1 = 476 in 96-dpi units.
    EXPECT_EQ(form->outerHeight(), 476) << "445 and the skin's title bar of 30 and frame of 1";
    for (const kit::Button* button : {&form->Button3, &form->Button4, &form->Button6})
        EXPECT_EQ(button->top(), form->outerHeight() - 55);
    EXPECT_GT(form->Button4.top(), form->cxGroupBox1.height());
}

} // namespace
} // namespace vantrim::ui::testing
