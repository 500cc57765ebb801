/*
 * Runs a test's keyboard steps from inside whatever message loop is active, modal dialog loops
 * included. A Script registers itself as the running one and starts a 10 ms thread timer. Each
 * tick asks the front step's Find for a window and waits while it returns null; once it returns
 * one, the step is popped and its Act runs. Steps therefore run strictly in order, at most one per
 * tick. The free Find helpers build such finders from the thread's top-level windows, telling file
 * dialogs from message boxes by their controls, and the other functions act on the windows found.
 */
#include "script.h"

#include <dlgs.h>

#include <algorithm>

#include "ui/kit/tests/window_driver.h"

namespace vantrim::ui::testing {
namespace {

// Only one script is driven at a time: the one constructed last.
Script* running = nullptr;

// cmb13 and edt1 are the file-name controls of the common file dialogs, so a message box of the
// same class has neither.
bool isFileDialog(HWND dialog) { return GetDlgItem(dialog, cmb13) || GetDlgItem(dialog, edt1); }

// File dialogs and message boxes share the "#32770" class, so they are told apart by their
// controls; the first match in enumeration order is returned.
HWND firstSystemDialog(bool fileDialog) {
    for (HWND dialog : kit::testing::topWindowsOfClass("#32770"))
        if (isFileDialog(dialog) == fileDialog) return dialog;
    return nullptr;
}

} // namespace

Script::Script() {
    running = this;
    // With no window, the system picks the timer id and calls tick only when a loop on this thread
    // dispatches messages.
    timer_ = SetTimer(nullptr, 0, 10, tick);
}

Script::~Script() {
    KillTimer(nullptr, timer_);
    // The check keeps a newer script registered when an older one is destroyed.
    if (running == this) running = nullptr;
}

Script& Script::then(Find find, Act act) {
    steps_.push_back({std::move(find), std::move(act)});
    return *this;
}

void CALLBACK Script::tick(HWND, UINT, UINT_PTR, DWORD) {
    Script* script = running;
    if (!script || script->steps_.empty()) return;
    // Only the front step is tried, so a later step whose window is already open still waits its
    // turn.
    const HWND window = script->steps_.front().find();
    if (!window) return;
    // The step is moved out and popped before it acts, so an act that pumps messages, such as a
    // modal loop, lets the next tick see the next step instead of running this one again.
    Step step = std::move(script->steps_.front());
    script->steps_.pop_front();
    step.act(window);
}

Find idleForm(const std::string& className) {
    return [className]() -> HWND {
        // Any system dialog open on top means the form is covered, so nothing is returned yet.
        if (!kit::testing::topWindowsOfClass("#32770").empty()) return nullptr;
        const auto forms = kit::testing::topWindowsOfClass(className);
        return forms.empty() ? nullptr : forms.front();
    };
}

Find activeForm(const std::string& className) {
    return [idle = idleForm(className)]() -> HWND {
        const HWND form = idle();
        if (!form) return nullptr;
        const HWND focus = GetFocus();
        if (focus && (focus == form || IsChild(form, focus))) return form;
        // Null is returned after reactivating, so the focus is checked again on a later tick
        // rather than acted on before it settles.
        SetForegroundWindow(form);
        SetActiveWindow(form);
        return nullptr;
    };
}

Find saveDialog() {
    // Not while a box is open over it.
    return [] { return firstSystemDialog(false) ? nullptr : firstSystemDialog(true); };
}

Find systemBox() {
    return [] { return firstSystemDialog(false); };
}

void chooseFile(HWND dialog, const std::string& path) {
    // The combo's inner edit is set as well, because the dialog may read the name from either
    // window.
    if (const HWND combo = GetDlgItem(dialog, cmb13)) {
        SetWindowTextA(combo, path.c_str());
        if (const HWND edit = FindWindowExA(combo, nullptr, "Edit", nullptr)) SetWindowTextA(edit, path.c_str());
    }
    if (const HWND edit = GetDlgItem(dialog, edt1)) SetWindowTextA(edit, path.c_str());
    // The click is posted, so the dialog handles it in its own loop after this returns.
    pressButton(dialog, IDOK);
}

std::string boxText(HWND box) {
    std::string text;
    for (HWND child : kit::testing::childrenOfClass(box, "Static")) text += kit::testing::windowText(child);
    return text;
}

void pressButton(HWND dialog, int id) {
    // The lParam carries the button's handle, as a real click notification does; it is null when
    // the dialog has no control with that id.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

HWND focused() { return GetFocus(); }

int windowsOfClass(const std::string& className) {
    struct Count {
        std::string className;
        int count = 0;
    } count{className};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM data) {
            auto* c = reinterpret_cast<Count*>(data);
            if (kit::testing::classOf(hwnd) == c->className) ++c->count;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.count;
}

RECT rectIn(HWND child, HWND parent) {
    RECT r;
    GetWindowRect(child, &r);
    // Both corners of the RECT are mapped, which turns screen coordinates into the parent's client
    // coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::vector<HWND> placedChildren(HWND parent, const std::string& className) {
    std::vector<HWND> children = kit::testing::childrenOfClass(parent, className);
    std::sort(children.begin(), children.end(), [parent](HWND a, HWND b) {
        const RECT ra = rectIn(a, parent), rb = rectIn(b, parent);
        // Ties on top are broken by left, so a row of controls comes out in reading order.
        return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
    });
    return children;
}

} // namespace vantrim::ui::testing
