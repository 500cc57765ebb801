/*
 * Lets a test act on a window that appears inside a modal loop. whenWindowAppears stores a class
 * name and an action in one shared Waiting record and starts a thread timer with no window. On
 * each tick, look lists this thread's visible top-level windows of that class; on the first match
 * it stops the timer and runs the action once on the first window found. Only one wait exists at a
 * time, because starting a wait stops the previous one. The enumeration helpers collect their
 * results into a local struct passed to a capture-less callback through LPARAM.
 */
#include "window_driver.h"

namespace vantrim::kit::testing {
namespace {

// A timer of 0 means no wait is running.
struct Waiting {
    std::string className;
    std::function<void(HWND)> action;
    UINT_PTR timer = 0;
};

Waiting& waiting() {
    static Waiting w;
    return w;
}

void CALLBACK look(HWND, UINT, UINT_PTR, DWORD) {
    Waiting& w = waiting();
    const auto found = topWindowsOfClass(w.className);
    if (found.empty()) return;
    // The timer is stopped and the action moved out before it runs, so the action may start a new
    // wait or enter its own modal loop without this tick finding the window again.
    stopWaiting();
    auto action = std::move(w.action);
    action(found.front());
}

} // namespace

void whenWindowAppears(const std::string& className, std::function<void(HWND)> action) {
    stopWaiting();
    waiting().className = className;
    waiting().action = std::move(action);
    // A thread timer with no window: look runs from whichever loop dispatches this thread's
    // messages, modal loops included, checking every 10 ms.
    waiting().timer = SetTimer(nullptr, 0, 10, look);
}

void stopWaiting() {
    if (waiting().timer) KillTimer(nullptr, waiting().timer);
    // Resetting to 0 makes a second call kill nothing.
    waiting().timer = 0;
}

void pressKey(HWND window, WPARAM key) {
    // Keys go where the focus is, which a form gives its control when it is activated. A form
    // shown while another program (another test) holds the foreground is not activated: it is
    // activated here, as a person clicks a window before typing into it.
    if (const HWND focus = GetFocus(); !focus || (focus != window && !IsChild(window, focus))) SetActiveWindow(window);
    // The focus is read again after the activation. Keys go to it when it is the window or lies
    // inside it; otherwise they go to the window itself.
    const HWND focus = GetFocus();
    const HWND target = focus && (focus == window || IsChild(window, focus)) ? focus : window;
    PostMessageA(target, WM_KEYDOWN, key, 1);
    // An lParam of 1 gives a repeat count of 1; 0xC0000001 also sets the previous-state and
    // transition bits that mark a key release.
    PostMessageA(target, WM_KEYUP, key, 0xC0000001);
}

std::string windowText(HWND hwnd) {
    char text[4096] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

std::string classOf(HWND hwnd) {
    char name[256] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

std::vector<HWND> childrenOfClass(HWND parent, const std::string& className) {
    struct Search {
        std::string className;
        std::vector<HWND> found;
    } search{className, {}};
    // EnumChildWindows visits every descendant, not only direct children.
    EnumChildWindows(
        parent,
        [](HWND hwnd, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            if (classOf(hwnd) == s->className) s->found.push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> topWindowsOfClass(const std::string& className) {
    struct Search {
        std::string className;
        std::vector<HWND> found;
    } search{className, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            // Hidden windows are skipped, so a window that has been created but not yet shown does
            // not match.
            if (IsWindowVisible(hwnd) && classOf(hwnd) == s->className) s->found.push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace vantrim::kit::testing
