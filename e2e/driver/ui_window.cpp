/*
 * Wraps one window handle for the driver: it reads the window's class, text, state and
 * descendants, and works the window through mouse and keyboard input. Every message goes through
 * send(), which turns a timeout into an error that says whether the window is gone or the program
 * hangs. describe() renders the window and its descendants as text for error messages. type() runs
 * click() and waitUntilFocused() first, so the keys reach the field.
 */
#include "e2e/driver/ui_window.h"

#include <commctrl.h>

#include "e2e/driver/driver_error.h"
#include "e2e/driver/input.h"

namespace vantrim::e2e {
namespace {

// A program that leaves a message unanswered this long is hung.
constexpr UINT kAnswerTimeoutMs = 10000;

} // namespace

LRESULT UiWindow::send(UINT message, WPARAM wParam, LPARAM lParam) const {
    DWORD_PTR result = 0;
    // SMTO_NORMAL with a ten-second timeout: a zero return means either a destroyed window or a
    // program that did not answer.
    if (!SendMessageTimeoutA(hwnd_, message, wParam, lParam, SMTO_NORMAL, kAnswerTimeoutMs, &result)) {
        if (!IsWindow(hwnd_)) throw DriverError("A window of the program went away while the driver used it");
        throw DriverError("The window of class " + className() + " did not answer message " + std::to_string(message) +
                          " within " + std::to_string(kAnswerTimeoutMs) + " ms: the program hangs");
    }
    return static_cast<LRESULT>(result);
}

std::string UiWindow::className() const {
    char name[256] = {};
    GetClassNameA(hwnd_, name, sizeof name);
    return name;
}

std::string UiWindow::text() const {
    const auto length = send(WM_GETTEXTLENGTH, 0, 0);
    // One more byte for the terminator; WM_GETTEXT returns the count copied without it, and the
    // string is cut to that count.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const auto copied = send(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

bool UiWindow::exists() const { return hwnd_ && IsWindow(hwnd_); }

// Tests the window's own WS_VISIBLE flag, unlike shown(), where IsWindowVisible also requires
// every parent to be visible.
bool UiWindow::visible() const { return exists() && (GetWindowLongPtrA(hwnd_, GWL_STYLE) & WS_VISIBLE); }

bool UiWindow::shown() const { return exists() && IsWindowVisible(hwnd_); }

std::vector<UiWindow> UiWindow::children(const std::string& className) const {
    struct Search {
        std::string className;
        std::vector<UiWindow> found;
    } search{className, {}};
    // EnumChildWindows visits all descendants, not only the direct children; the capture-less
    // lambda converts to the callback type, and returning TRUE keeps the walk going.
    EnumChildWindows(
        hwnd_,
        [](HWND child, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            // Exact match on the class name, case included.
            if (UiWindow(child).className() == s->className) s->found.emplace_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::optional<UiWindow> UiWindow::findChild(const std::string& className, const std::string& text) const {
    // The first descendant, in enumeration order, whose text matches exactly.
    for (const UiWindow& child : children(className))
        if (child.text() == text) return child;
    return std::nullopt;
}

UiWindow UiWindow::child(const std::string& className, const std::string& text) const {
    if (auto found = findChild(className, text)) return *found;
    throw DriverError("No " + className + " with the text " + quoted(text) + " in the window:\n" + describe());
}

void UiWindow::click() const {
    // The check uses the window's own style flag, so a window with a hidden parent still passes.
    if (!visible()) throw DriverError("Cannot click " + className() + " " + quoted(text()) + ": it is not shown");
    input::bringToFront(hwnd_);
    input::click(centre());
}

void UiWindow::type(const std::string& text) const {
    click();
    // Keys go to the focused window, so typing waits for the focus that the click gives.
    waitUntilFocused();
    // Home, then Shift+End: the whole line selected the way every text field understands.
    input::key(VK_HOME);
    input::chord({VK_SHIFT, VK_END});
    input::type(text);
}

bool UiWindow::focused() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // Looks at the focus of the window's own GUI thread, which works for windows of another
    // process too.
    return GetGUIThreadInfo(GetWindowThreadProcessId(hwnd_, nullptr), &info) && info.hwndFocus == hwnd_;
}

void UiWindow::waitUntilFocused() const {
    const Deadline deadline;
    while (!focused()) {
        if (deadline.passed())
            throw DriverError(className() + " " + quoted(text()) + " did not take the keyboard focus " + deadline.describe());
        Sleep(10);
    }
}

POINT UiWindow::centre() const { return input::centreOf(hwnd_); }

POINT UiWindow::titleBarButton(int fromRight, int count) const {
    RECT window{}, body{};
    GetWindowRect(hwnd_, &window);
    const HWND first = GetWindow(hwnd_, GW_CHILD);
    if (!first || !GetWindowRect(first, &body)) throw DriverError("The window has no body below its title bar:\n" + describe());
    // The middle of the title bar, halfway between the window's top and the top of its first
    // child.
    const int y = (window.top + body.top) / 2;
    // The window itself answers the hit test, in the screen coordinates that GetWindowRect gave.
    const auto hit = [&](int x) { return send(WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
    // From the right edge: the frame, then the buttons, then the title that moves the window.
    int x = window.right - 1;
    while (x > window.left && hit(x) != HTCLIENT && hit(x) != HTCLOSE && hit(x) != HTMINBUTTON) --x;
    // x is now the first column from the right, past the frame, that hits the client area or the
    // close or minimise button: the right end of the buttons.
    const int right = x;
    while (x > window.left && hit(x) != HTCAPTION) --x;
    // The columns between right and the first caption column are split equally among count
    // buttons: right 1000, caption at 862 and count 3 give a width of 46.
    const int width = (right - x) / count;
    if (width <= 0) throw DriverError("No buttons at the right end of the title bar:\n" + describe());
    // fromRight 0 is the rightmost button; with the numbers above, it gives 977 for 0 and 931 for
    // 1.
    return {right - width * fromRight - width / 2, y};
}

// Only BST_CHECKED counts, so an indeterminate box reads as unchecked.
bool UiWindow::checked() const { return send(BM_GETCHECK, 0, 0) == BST_CHECKED; }

void UiWindow::setChecked(bool checked) const {
    // Clicks only when the state differs, so a second call with the same value does nothing.
    if (this->checked() != checked) click();
}

int UiWindow::progressPosition() const { return static_cast<int>(send(PBM_GETPOS, 0, 0)); }

std::string UiWindow::describe() const {
    // A gone window has no class or text to read, so a fixed text stands in for it.
    if (!exists()) return "(a window that is gone)";
    std::string out = className() + " " + quoted(text()) + (visible() ? "" : " (hidden)");
    EnumChildWindows(
        hwnd_,
        [](HWND child, LPARAM data) {
            // Each descendant goes on its own indented line, with hidden ones marked.
            const UiWindow w(child);
            *reinterpret_cast<std::string*>(data) +=
                "\n    " + w.className() + " " + quoted(w.text()) + (w.visible() ? "" : " (hidden)");
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

} // namespace vantrim::e2e
