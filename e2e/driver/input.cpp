/*
 * Every mouse and keyboard event is built as an INPUT record and handed to SendInput by send,
 * which raises a DriverError when the system takes fewer events than given. moveTo sends an
 * absolute move, then polls the pointer and sends relative corrections until it sits on the exact
 * pixel; click and drag build on it, and drag also waits for the program to take each step. key,
 * chord and type put all their events into one SendInput call. Every wait polls every 10 ms under
 * a Deadline of kPatience.
 */
#include "e2e/driver/input.h"

#include <algorithm>
#include <thread>

#include "e2e/driver/driver_error.h"

namespace vantrim::e2e::input {
namespace {

constexpr std::chrono::milliseconds kLookInterval{10};

// The count that SendInput returns is how many events reached the input stream; any shortfall
// fails the scenario, with GetLastError in the message.
void send(std::vector<INPUT> events) {
    const UINT sent = SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT));
    if (sent != events.size())
        throw DriverError("The system took " + std::to_string(sent) + " of " + std::to_string(events.size()) +
                          " input events (system error " + std::to_string(GetLastError()) + ")");
}

INPUT mouseEvent(DWORD flags, LONG dx = 0, LONG dy = 0, DWORD data = 0) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = dx;
    in.mi.dy = dy;
    in.mi.mouseData = data;
    in.mi.dwFlags = flags;
    return in;
}

// The scan code is looked up from the current layout as well, so a program that reads either the
// virtual key or the scan code sees what a keyboard gives.
INPUT keyEvent(WORD virtualKey, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = virtualKey;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

// wVk stays zero, as KEYEVENTF_UNICODE requires, and the character travels in wScan.
INPUT unicodeEvent(wchar_t c, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wScan = static_cast<WORD>(c);
    in.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
    return in;
}

// The absolute coordinates that SendInput takes: 0 to 65535 from the first to the last pixel
// of the primary screen. Systems round the other way differently; moveTo corrects the rest.
LONG normalised(LONG pixel, int extent) {
    // Adding half the divisor rounds to the nearest step, and the 64-bit product keeps large pixel
    // values from overflowing LONG. On a 1024-pixel screen, pixel 512 gives (512 * 65535 + 511) /
    // 1023 = 32800. The max keeps a one-pixel extent from dividing by zero.
    return static_cast<LONG>((pixel * 65535LL + (extent - 1) / 2) / std::max(extent - 1, 1));
}

// The condition may act as well as test: moveTo and bringToFront resend from inside it on every
// look.
void waitFor(const std::string& what, const std::function<bool()>& condition) {
    const Deadline deadline;
    while (!condition()) {
        if (deadline.passed()) throw DriverError("The desktop did not show " + what + " " + deadline.describe());
        std::this_thread::sleep_for(kLookInterval);
    }
}

// Any button that is not Left or Right is taken as the middle one; upFlag does the same.
DWORD downFlag(Button button) {
    return button == Button::Left ? MOUSEEVENTF_LEFTDOWN : button == Button::Right ? MOUSEEVENTF_RIGHTDOWN
                                                                                   : MOUSEEVENTF_MIDDLEDOWN;
}
DWORD upFlag(Button button) {
    return button == Button::Left ? MOUSEEVENTF_LEFTUP : button == Button::Right ? MOUSEEVENTF_RIGHTUP
                                                                                 : MOUSEEVENTF_MIDDLEUP;
}

std::string describe(POINT p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

} // namespace

// The foreground window alone is not enough; the window's own GUI thread must also report it as
// active. A failed GetGUIThreadInfo counts as not in front.
bool inFront(HWND root) {
    if (GetForegroundWindow() != root) return false;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(root, nullptr), &info) && info.hwndActive == root;
}

// Works on the root ancestor, so a control's handle may be passed. SetForegroundWindow is called
// again on each look while another window is in front, because one call can be refused.
void bringToFront(HWND window) {
    const HWND root = GetAncestor(window, GA_ROOT);
    if (!root) throw DriverError("There is no window to bring to the front");
    if (inFront(root)) return;
    SetForegroundWindow(root);
    waitFor("the program's window in front and active", [&] {
        if (inFront(root)) return true;
        if (GetForegroundWindow() != root) SetForegroundWindow(root);
        return false;
    });
}

void moveTo(POINT screen) {
    // These are the primary screen's metrics, the same screen that the 0 to 65535 range of an
    // absolute move covers.
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    send({mouseEvent(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, normalised(screen.x, width),
                     normalised(screen.y, height))});
    // The pointer is where it was sent once the system has placed it; a point off by a
    // rounding step is corrected, as a hand corrects its aim.
    waitFor("the mouse pointer at " + describe(screen), [&] {
        POINT at{};
        GetCursorPos(&at);
        if (at.x == screen.x && at.y == screen.y) return true;
        // The remaining difference is sent as a relative move, and the next look checks where the
        // pointer landed.
        send({mouseEvent(MOUSEEVENTF_MOVE, screen.x - at.x, screen.y - at.y)});
        return false;
    });
}

void press(Button button) { send({mouseEvent(downFlag(button))}); }
void release(Button button) { send({mouseEvent(upFlag(button))}); }

// The press and release are sent only after moveTo has seen the pointer on the point.
void click(POINT screen, Button button) {
    moveTo(screen);
    press(button);
    release(button);
}

// Step i lies i/steps of the way, in integer arithmetic: from x = 100 to 180 in 8 steps gives 110,
// 120 and so on, and the last step lands exactly on `to`. With zero or fewer steps, the button is
// pressed and released at `from`.
void drag(POINT from, POINT to, const std::function<bool(POINT)>& tookMove, int steps) {
    moveTo(from);
    press(Button::Left);
    for (int i = 1; i <= steps; ++i) {
        const POINT at{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        moveTo(at);
        waitFor("the program following the mouse to " + describe(at), [&] { return tookMove(at); });
    }
    release(Button::Left);
}

// One notch is WHEEL_DELTA (120); a negative count keeps its bit pattern through the DWORD cast,
// so -2 arrives as a delta of -240.
void wheel(int notches) {
    send({mouseEvent(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(notches * WHEEL_DELTA))});
}

void key(WORD virtualKey) { send({keyEvent(virtualKey, false), keyEvent(virtualKey, true)}); }

// {VK_CONTROL, 'A'} gives Ctrl down, A down, A up, Ctrl up, all in one call, so no other input
// falls between them.
void chord(const std::vector<WORD>& keys) {
    std::vector<INPUT> events;
    for (WORD k : keys) events.push_back(keyEvent(k, false));
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) events.push_back(keyEvent(*k, true));
    send(events);
}

// VkKeyScanA puts the virtual key in its low byte and the shift state in its high byte; -1 means
// that no key on the layout makes the character.
void type(const std::string& text) {
    std::vector<INPUT> events;
    for (char c : text) {
        const SHORT scan = VkKeyScanA(c);
        if (scan == -1) {
            // Not on the keyboard's layout: sent as the character itself, as an input method
            // or an on-screen keyboard types it.
            wchar_t wide = 0;
            MultiByteToWideChar(CP_ACP, 0, &c, 1, &wide, 1);
            events.push_back(unicodeEvent(wide, false));
            events.push_back(unicodeEvent(wide, true));
            continue;
        }
        const WORD virtualKey = LOBYTE(scan);
        const bool shift = HIBYTE(scan) & 1;
        if (shift) events.push_back(keyEvent(VK_SHIFT, false));
        events.push_back(keyEvent(virtualKey, false));
        events.push_back(keyEvent(virtualKey, true));
        if (shift) events.push_back(keyEvent(VK_SHIFT, true));
    }
    send(events);
}

// GetWindowRect gives screen coordinates that include the frame; it fails once the handle no
// longer names a window.
POINT centreOf(HWND window) {
    RECT r{};
    if (!GetWindowRect(window, &r)) throw DriverError("The window to point at is gone");
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

} // namespace vantrim::e2e::input
