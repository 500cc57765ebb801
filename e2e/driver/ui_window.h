#pragma once
// A window of the program under test, seen from outside: its class, its text, its children,
// and what a person can do with it. Messages go to the other process with a time limit, so
// a program that hangs fails the scenario instead of holding it.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrim::e2e {

class UiWindow {
public:
    explicit UiWindow(HWND hwnd = nullptr) : hwnd_(hwnd) {}

    HWND handle() const { return hwnd_; }
    bool operator==(const UiWindow& other) const { return hwnd_ == other.hwnd_; }
    std::string className() const;
    // The text as the window itself gives it (WM_GETTEXT): a caption, a label's text, what a
    // text field holds.
    std::string text() const;
    bool exists() const;
    bool visible() const;
    // Visible, and every window above it too.
    bool shown() const;

    // Every descendant of the class (hidden ones included), in the order the system lists
    // them, which is creation order for each parent.
    std::vector<UiWindow> children(const std::string& className) const;
    // The descendant of the class whose text is exactly `text`, if there is one.
    std::optional<UiWindow> findChild(const std::string& className, const std::string& text) const;
    // The same, raising an error that names it and describes this window when it is missing.
    UiWindow child(const std::string& className, const std::string& text) const;

    // A press of a push button or a check box, as a click of the mouse gives it (BM_CLICK).
    // Posted, so that a modal window the press opens does not hold the driver.
    void click() const;
    // Selects the whole text of a text field, then types `text` key by key (one character
    // message per key), so that the program sees a change at every keystroke.
    void type(const std::string& text) const;
    // Puts the whole text into a text field at once, as pasting does (WM_SETTEXT): for
    // fields that act on single keys, such as a file dialog's name field, which completes
    // and follows paths while they are typed.
    void paste(const std::string& text) const;
    bool checked() const;
    // Ticks or unticks a check box by clicking it, when it is not in that state already.
    void setChecked(bool checked) const;
    int progressPosition() const;

    // This window and its descendants, one per line: class, text, "(hidden)" where it is.
    std::string describe() const;

private:
    LRESULT send(UINT message, WPARAM wParam, LPARAM lParam) const;
    HWND hwnd_;
};

} // namespace vantrim::e2e
