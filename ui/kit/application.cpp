/*
 * Keeps a pointer to the one live Application so the static helpers and the busy cursor can reach
 * it, sets up OLE on request and undoes it in the destructor, and drives the thread's messages.
 * Both run and processMessages pass each message to dispatch, which lets the root window's
 * preTranslate take keyboard messages before translation, and both stop once endRequested_ is set
 * by terminate, WM_QUIT or a GetMessage failure. BusyCursor objects count up and down on the
 * current application, and showBusyCursor answers from that count.
 */
#include "ui/kit/application.h"

#include <ole2.h>

#include <cstdio>

#include "formats/error.h"
#include "ui/kit/dpi.h"
#include "ui/kit/form.h"

namespace vantrim::kit {
namespace {

Application* theApplication = nullptr;

} // namespace

// Becomes the current application; one made later replaces it as current.
Application::Application() {
    becomeDpiAware();
    theApplication = this;
}

void Application::initialise() {
    // Repeated calls do nothing once OLE is up, so OleUninitialize runs at most once in the
    // destructor.
    if (oleInitialised_) return;
    // OLE, not just COM: the shell's link object and the folder views need the apartment.
    const HRESULT result = OleInitialize(nullptr);
    if (FAILED(result)) {
        char code[16];
        // Eight hex digits plus the terminator fit the 16 bytes.
        std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(result));
        throw Error(std::string("OLE cannot be initialised (error 0x") + code + ")");
    }
    oleInitialised_ = true;
}

Application::~Application() {
    // Clears the global only if it still points here, so a later application stays current.
    if (theApplication == this) theApplication = nullptr;
    if (oleInitialised_) OleUninitialize();
}

Application* Application::current() { return theApplication; }

void Application::setMainForm(Form* form) {
    mainForm_ = form;
    if (form) form->becomeMainForm();
}

void Application::run() {
    // A main form is not shown if the end was requested before run.
    if (mainForm_ && !endRequested_) mainForm_->show();
    MSG msg;
    while (!endRequested_) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        // GetMessage answers 0 for WM_QUIT and -1 on failure; both end the loop.
        if (got == 0 || got == -1) {
            endRequested_ = true;
            break;
        }
        dispatch(msg);
    }
}

void Application::processMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Someone asked the whole thread to end: the loop ends once this handling returns.
            endRequested_ = true;
            // WM_QUIT is not dispatched, and later messages stay queued for whoever pumps next.
            break;
        }
        dispatch(msg);
    }
}

void Application::terminate() {
    endRequested_ = true;
    // Wakes the event loop if it is waiting for a message.
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
}

void Application::dispatch(MSG& msg) {
    // Only keyboard messages addressed to a window go to its root's preTranslate; a true answer
    // means handled, so translation and dispatch are skipped.
    if (msg.hwnd && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
        if (Window* root = Window::fromHandle(GetAncestor(msg.hwnd, GA_ROOT)); root && root->preTranslate(msg))
            return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

Application::BusyCursor::BusyCursor() {
    if (theApplication) ++theApplication->busyCount_;
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}

Application::BusyCursor::~BusyCursor() {
    if (theApplication) --theApplication->busyCount_;
    // The arrow comes back only when the last BusyCursor ends, or at once when there is no
    // application.
    if (!theApplication || !theApplication->busy()) SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

bool Application::showBusyCursor() {
    if (!current() || !current()->busy()) return false;
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    return true;
}

} // namespace vantrim::kit
