/*
 * Makes system BUTTON windows on a panel and paints them with the skin painter, while the system
 * keeps keyboard, focus and check state. Clicks arrive as reflected WM_COMMAND with BN_CLICKED and
 * run onClick through guarded; paint messages go to paint, which draws the parent's backdrop and
 * then the button or box from the state stateOf builds; other messages fall to Control. Each
 * constructor creates the window, sets skin-only painting, and only then calls attach, which needs
 * the handle.
 */
#include "ui/kit/button.h"

#include "ui/kit/accessible_kinds.h"
#include "ui/kit/error_box.h"
#include "ui/kit/panel.h"
#include "ui/kit/skin_painter.h"

namespace vantrim::kit {
namespace {

// Pressed comes from BM_GETSTATE and the cues from WM_QUERYUISTATE; the hot flag is passed in from
// Control's mouse tracking.
ControlState stateOf(HWND hwnd, bool hot) {
    const LRESULT state = SendMessageA(hwnd, BM_GETSTATE, 0, 0);
    const LRESULT cues = SendMessageA(hwnd, WM_QUERYUISTATE, 0, 0);
    return {.hot = hot,
            .pressed = (state & BST_PUSHED) != 0,
            .focused = GetFocus() == hwnd,
            .disabled = !IsWindowEnabled(hwnd),
            .showFocus = !(cues & UISF_HIDEFOCUS),
            .showAccelerators = !(cues & UISF_HIDEACCEL)};
}

} // namespace

Button::Button(Panel& parent, const Args& args)
    : Control(parent.form(), &parent, args.place, args.font), colour_(args.colour) {
    createSystem("BUTTON", 0, WS_CHILD | BS_PUSHBUTTON, parentHandle(), args.text);
    paintOnlyInSkin();
    attach();
}

void Button::click() {
    // Without a handler nothing happens.
    if (onClick) guarded(onClick);
}

bool Button::press() {
    // Answers true even when hidden or disabled, though the click then does not run.
    if (visible() && enabled()) click();
    return true;
}

void Button::setDefault(bool isDefault) {
    // The TRUE repaints at once; paint reads the style back to draw the default look.
    SendMessageA(handle(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void Button::paint(HDC dc) {
    RECT all;
    GetClientRect(handle(), &all);
    paintBackdrop(dc);
    // BS_TYPEMASK keeps only the type bits, so other style bits cannot hide the default style.
    const bool isDefault = (GetWindowLongPtrA(handle(), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    paintButton(dc, all, text(), fontHandle(), colour_, stateOf(handle(), hot()), isDefault, dpi());
}

LRESULT Button::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // When paintMessage takes the message its result is returned; otherwise Control handles it.
    if (auto result = paintMessage(handle(), message, wParam, [this](HDC dc) { paint(dc); })) return *result;
    return Control::handleMessage(message, wParam, lParam);
}

AccessibleObject* Button::newAccessible() { return newPushButtonObject(*this); }

std::optional<LRESULT> Button::reflected(UINT message, WPARAM wParam, LPARAM lParam) {
    // Mouse and keyboard presses both end here; 0 tells the sender it was handled.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        click();
        return 0;
    }
    return std::nullopt;
}

CheckBox::CheckBox(Panel& parent, const Args& args)
    : Control(parent.form(), &parent, args.place, args.font), colour_(args.colour) {
    createSystem("BUTTON", 0, WS_CHILD | BS_AUTOCHECKBOX, parentHandle(), args.text);
    paintOnlyInSkin();
    // The initial check is set before attach places and shows the window.
    setChecked(args.checked);
    attach();
}

// Only BST_CHECKED counts as checked.
bool CheckBox::checked() const { return SendMessageA(handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::setChecked(bool checked) {
    SendMessageA(handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CheckBox::paint(HDC dc) {
    RECT all;
    GetClientRect(handle(), &all);
    paintBackdrop(dc);
    paintCheckBox(dc, all, text(), fontHandle(), colour_, stateOf(handle(), hot()), checked(), dpi());
}

LRESULT CheckBox::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto result = paintMessage(handle(), message, wParam, [this](HDC dc) { paint(dc); })) return *result;
    return Control::handleMessage(message, wParam, lParam);
}

AccessibleObject* CheckBox::newAccessible() { return newCheckBoxObject(*this); }

std::optional<LRESULT> CheckBox::reflected(UINT message, WPARAM wParam, LPARAM lParam) {
    // The auto check box has toggled its check already, so checked() in onClick reads the new
    // state.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (onClick) guarded(onClick);
        return 0;
    }
    return std::nullopt;
}

} // namespace vantrim::kit
