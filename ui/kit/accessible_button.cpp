// Push buttons and check boxes as screen readers read them.
#include "ui/kit/accessible_kinds.h"
#include "ui/kit/button.h"

namespace vantrim::kit {
namespace {

constexpr const char* kPressAction = "Press";
constexpr const char* kCheckAction = "Check";
constexpr const char* kUncheckAction = "Uncheck";

long buttonState(long state, HWND hwnd) {
    // A button takes the focus by a click or a key, tab stop or not.
    if (!(state & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE))) state |= STATE_SYSTEM_FOCUSABLE;
    if (SendMessageA(hwnd, BM_GETSTATE, 0, 0) & BST_PUSHED) state |= STATE_SYSTEM_PRESSED;
    return state;
}

class PushButtonObject : public AccessibleObject {
public:
    explicit PushButtonObject(Button& button) : AccessibleObject(button) {}

protected:
    long role(long) const override { return ROLE_SYSTEM_PUSHBUTTON; }
    std::string name(long) const override { return window().givenName().value_or(withoutAccelerator(window().text())); }
    std::string shortcut(long) const override { return acceleratorKey(window().text()); }
    std::string defaultAction(long) const override { return kPressAction; }
    long state(long child) const override {
        long state = buttonState(AccessibleObject::state(child), hwnd());
        if ((GetWindowLongPtrA(hwnd(), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) state |= STATE_SYSTEM_DEFAULT;
        return state;
    }
    bool doDefaultAction(long) override {
        // As the system's own buttons do: the press comes after the screen reader's call has
        // returned, since what it starts (a dialog, an install) runs for a long time.
        return PostMessageA(hwnd(), BM_CLICK, 0, 0) != FALSE;
    }
};

class CheckBoxObject : public AccessibleObject {
public:
    explicit CheckBoxObject(CheckBox& box) : AccessibleObject(box) {}

protected:
    long role(long) const override { return ROLE_SYSTEM_CHECKBUTTON; }
    std::string name(long) const override { return window().givenName().value_or(withoutAccelerator(window().text())); }
    std::string shortcut(long) const override { return acceleratorKey(window().text()); }
    std::string defaultAction(long) const override { return ticked() ? kUncheckAction : kCheckAction; }
    long state(long child) const override {
        return buttonState(AccessibleObject::state(child), hwnd()) | (ticked() ? STATE_SYSTEM_CHECKED : 0);
    }
    bool doDefaultAction(long) override { return PostMessageA(hwnd(), BM_CLICK, 0, 0) != FALSE; }

private:
    bool ticked() const { return SendMessageA(hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED; }
};

} // namespace

AccessibleObject* newPushButtonObject(Button& button) { return new PushButtonObject(button); }
AccessibleObject* newCheckBoxObject(CheckBox& box) { return new CheckBoxObject(box); }

} // namespace vantrim::kit
