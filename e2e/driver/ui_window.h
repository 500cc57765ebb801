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

    // A click of the left mouse button in the middle of the window, through the system's
    // input path, once its window is in front: a push button or a check box is pressed, a
    // text field takes the focus. It does not wait for what the click does.
    void click() const;
    // Clicks into a text field, selects its whole text with the keyboard (Home, Shift+End) and types
    // `text` key by key, so that the program sees a change at every keystroke.
    void type(const std::string& text) const;
    // Whether the window has the keyboard focus of its program.
    bool focused() const;
    // Waits until it has.
    void waitUntilFocused() const;
    // The middle of the window on the screen.
    POINT centre() const;
    // The middle of a button of a top-level window's title bar, counted from the right end
    // (0: the rightmost, the close box), of `count` buttons side by side. Found as a person
    // finds them: at the title bar's right end, where a press would not move the window.
    POINT titleBarButton(int fromRight, int count) const;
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
