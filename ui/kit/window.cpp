#include "ui/kit/window.h"

#include <commctrl.h>   // messages only (WM_NOTIFY's header): the library itself is not linked

#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

#include "formats/error.h"
#include "ui/kit/accessible.h"
#include "ui/kit/error_box.h"

namespace vantrim::kit {
namespace {

// The layer's windows by handle, kept in the process: looking a window up happens for every
// message, and a window property would cost a trip to the window manager each time (Wine's
// server, for one, is asked twice per lookup). A subclassed system control also keeps its
// class's own procedure here, for the messages the layer passes on.
class WindowRegistry {
public:
    struct Entry {
        Window* window = nullptr;
        WNDPROC systemProcedure = nullptr;
    };
    void add(HWND hwnd, Window* window) {
        const std::lock_guard lock(mutex_);
        windows_[hwnd].window = window;
    }
    void setSystemProcedure(HWND hwnd, WNDPROC procedure) {
        const std::lock_guard lock(mutex_);
        windows_[hwnd].systemProcedure = procedure;
    }
    // The window no longer reaches its object; a system control whose procedure could not
    // be put back keeps its entry, so that its messages still reach its class.
    void forget(HWND hwnd, bool keepProcedure) {
        const std::lock_guard lock(mutex_);
        if (keepProcedure) {
            if (const auto at = windows_.find(hwnd); at != windows_.end()) at->second.window = nullptr;
        } else {
            windows_.erase(hwnd);
        }
    }
    Entry find(HWND hwnd) {
        const std::lock_guard lock(mutex_);
        const auto at = windows_.find(hwnd);
        return at == windows_.end() ? Entry{} : at->second;
    }

private:
    std::mutex mutex_;
    std::unordered_map<HWND, Entry> windows_;
};

WindowRegistry& registry() {
    static WindowRegistry windows;
    return windows;
}

HWND reflectionSource(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        return reinterpret_cast<HWND>(lParam);
    case WM_NOTIFY:
        return reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
    case WM_DRAWITEM:
        return reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_HSCROLL:
    case WM_VSCROLL:
        return reinterpret_cast<HWND>(lParam);
    default:
        return nullptr;
    }
}

std::string textOf(HWND hwnd) {
    const int length = GetWindowTextLengthA(hwnd);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(hwnd, text.data(), length + 1)));
    return text;
}

} // namespace

Window::~Window() {
    if (hwnd_) {
        // Messages sent while the window goes find no object any more.
        detach();
        hwnd_.reset();
    }
}

Window* Window::fromHandle(HWND hwnd) {
    return hwnd ? registry().find(hwnd).window : nullptr;
}

std::string Window::text() const { return textOf(handle()); }

void Window::setText(const std::string& text) { SetWindowTextA(handle(), text.c_str()); }

void Window::createOwn(const char* className, DWORD exStyle, DWORD style, HWND parent, const std::string& text) {
    static std::set<std::string> registered;
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registered.count(className)) {
        WNDCLASSEXA windowClass{sizeof windowClass};
        windowClass.lpfnWndProc = ownProcedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.lpszClassName = className;
        // The program's icon where it has one (the taskbar and Alt+Tab show it).
        windowClass.hIcon = LoadIconA(instance, "MAINICON");
        RegisterClassExA(&windowClass);
        registered.insert(className);
    }
    CreateWindowExA(exStyle, className, text.c_str(), creationStyle(style), 0, 0, 0, 0, parent, nullptr, instance,
                    this);
    if (!hwnd_) throw Error("Cannot create window " + std::string(className));
}

void Window::createSystem(const char* className, DWORD exStyle, DWORD style, HWND parent, const std::string& text) {
    const HWND hwnd = CreateWindowExA(exStyle, className, text.c_str(), creationStyle(style), 0, 0, 0, 0, parent,
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!hwnd) throw Error("Cannot create window " + std::string(className));
    bind(hwnd);
    // Subclassed by hand rather than through the common controls' helper: that library takes
    // tens of milliseconds to load, and the main window needs nothing else from it.
    systemProcedure_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProcedure)));
    registry().setSystemProcedure(hwnd, systemProcedure_);
}

LRESULT CALLBACK Window::ownProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams)->bind(hwnd);
    }
    if (Window* self = fromHandle(hwnd)) return self->dispatch(message, wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Window::subclassProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const WindowRegistry::Entry entry = registry().find(hwnd);
    if (entry.window) return entry.window->dispatch(message, wParam, lParam);
    // A control whose object has gone, but whose procedure someone else's subclass kept from
    // being put back: its class handles it to the end.
    if (message == WM_NCDESTROY) registry().forget(hwnd, false);
    return entry.systemProcedure ? CallWindowProcA(entry.systemProcedure, hwnd, message, wParam, lParam)
                                 : DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT Window::dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCDESTROY) {
        const HWND hwnd = handle();
        const WNDPROC systemProcedure = systemProcedure_;
        detach();
        // The window is gone (its parent went, or the system ended it): forget it, whatever
        // subclass lies over the layer's.
        registry().forget(hwnd, false);
        (void)hwnd_.release();
        return systemProcedure ? CallWindowProcA(systemProcedure, hwnd, message, wParam, lParam)
                               : DefWindowProcA(hwnd, message, wParam, lParam);
    }
    // Gone before the window: a screen reader's later calls find it disconnected.
    if (message == WM_DESTROY) disconnectAccessible();
    try {
        if (message == WM_GETOBJECT) {
            if (const auto result = answerAccessibility(wParam, lParam)) return *result;
        }
        if (HWND source = reflectionSource(message, wParam, lParam)) {
            if (Window* child = fromHandle(source); child && child != this) {
                if (auto result = child->reflected(message, wParam, lParam)) return *result;
            }
        }
        return handleMessage(message, wParam, lParam);
    } catch (...) {
        showCurrentException();
        return 0;
    }
}

void Window::bind(HWND hwnd) {
    hwnd_.reset(hwnd);
    registry().add(hwnd, this);
}

std::optional<std::string> Window::givenName() const {
    if (namingLabel_) {
        return textOf(namingLabel_);
    }
    if (!accessibleName_.empty()) return accessibleName_;
    return std::nullopt;
}

std::optional<LRESULT> Window::answerAccessibility(WPARAM wParam, LPARAM lParam) {
    // The object's identity comes in the low 32 bits, whatever the width of lParam.
    if (static_cast<LONG>(static_cast<DWORD>(lParam)) != OBJID_CLIENT) return std::nullopt;
    if (!accessible_) accessible_ = newAccessible();
    if (!accessible_) return std::nullopt;
    // The first call into oleacc, which loads it.
    return LresultFromObject(IID_IAccessible, wParam, accessible_);
}

void Window::disconnectAccessible() {
    if (!accessible_) return;
    accessible_->disconnect();
    std::exchange(accessible_, nullptr)->Release();
}

void Window::detach() {
    disconnectAccessible();
    const HWND hwnd = handle();
    bool keepProcedure = false;
    if (systemProcedure_) {
        // The class's procedure goes back unless another subclass was put on top of ours since.
        if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC)) == subclassProcedure)
            SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(systemProcedure_));
        else
            keepProcedure = true;
    }
    registry().forget(hwnd, keepProcedure);
    systemProcedure_ = nullptr;
}

LRESULT Window::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return defaultMessage(message, wParam, lParam);
}

LRESULT Window::defaultMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (paintOnlyInSkin_ && drawingHeld_ == 0) {
        switch (message) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
        case WM_SETTEXT:
        case WM_UPDATEUISTATE:
        case BM_SETSTATE:
        case BM_SETCHECK:
        case BM_SETSTYLE:
            return defaultWithoutDrawing(message, wParam, lParam);
        }
    }
    return classDefault(message, wParam, lParam);
}

LRESULT Window::classDefault(UINT message, WPARAM wParam, LPARAM lParam) {
    return systemProcedure_ ? CallWindowProcA(systemProcedure_, handle(), message, wParam, lParam)
                            : DefWindowProcA(handle(), message, wParam, lParam);
}

LRESULT Window::defaultWithoutDrawing(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND hwnd = handle();
    // Holding back drawing hides the window from GetDC painting without hiding it from
    // the user; nested calls (a click sends BM_SETSTATE) keep it held until the outermost.
    const bool outermost = drawingHeld_++ == 0 && IsWindowVisible(hwnd);
    if (outermost) classDefault(WM_SETREDRAW, FALSE, 0);
    const LRESULT result = classDefault(message, wParam, lParam);
    --drawingHeld_;
    if (outermost && IsWindow(hwnd)) {
        classDefault(WM_SETREDRAW, TRUE, 0);
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    return result;
}

} // namespace vantrim::kit
