#pragma once
// One window of the layer: a C++ object bound to its HWND. Windows of the layer's own classes
// are bound at WM_NCCREATE; system controls (buttons, edits, progress bars) are subclassed
// after creation. Either way every message reaches handleMessage(), and an exception that
// escapes it is shown in the error box instead of crossing the system's window procedure.
//
// A window is never deleted from inside one of its own messages: forms and dialogs are
// destroyed by whoever made them, after their modal loop has returned.
#include <windows.h>

#include <optional>
#include <string>

#include "ui/kit/gdi.h"

namespace vantrim::kit {

class AccessibleObject;

class Window {
public:
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    HWND handle() const { return hwnd_.get(); }
    // The layer's object for a window, or null for any window that is not one of ours.
    static Window* fromHandle(HWND hwnd);

    std::string text() const;
    void setText(const std::string& text);

    // Keyboard messages for this window and its children, before they are dispatched;
    // true when handled.
    virtual bool preTranslate(MSG& msg) { return false; }
    // A push button presses itself (as Enter on it does) and says true; others say false.
    virtual bool press() { return false; }

    // What a screen reader calls the window where its own text does not say it: a name of
    // its own, or the text of the label beside it (read when asked, so it follows the label).
    void setAccessibleName(std::string name) { accessibleName_ = std::move(name); }
    void setNamedBy(const Window& label) { namingLabel_ = label.handle(); }
    // The name given by either, if one was.
    std::optional<std::string> givenName() const;

protected:
    Window() = default;
    // A window of one of the layer's own classes (registered on first use).
    void createOwn(const char* className, DWORD exStyle, DWORD style, HWND parent, const std::string& text = {});
    // A system control, subclassed so that its messages reach handleMessage() too.
    void createSystem(const char* className, DWORD exStyle, DWORD style, HWND parent, const std::string& text = {});
    // The style a window is made with, from the one its kind asks for (controls add their
    // placement's settings, so that nothing needs changing once the window exists).
    virtual DWORD creationStyle(DWORD style) const { return style; }

    virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // What the window's class does with the message.
    LRESULT defaultMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // A notification (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR...) that the parent passed back to
    // the control that sent it.
    virtual std::optional<LRESULT> reflected(UINT message, WPARAM wParam, LPARAM lParam) { return {}; }
    // Runs the class's own handling with drawing held back; the window then repaints.
    LRESULT defaultWithoutDrawing(UINT message, WPARAM wParam, LPARAM lParam);
    // For system controls drawn wholly in the skin: the messages on which the system's own
    // code paints straight onto the screen (focus, state, text) run with drawing held back,
    // and the control repaints in the skin through WM_PAINT.
    void paintOnlyInSkin() { paintOnlyInSkin_ = true; }
    // The object that answers screen readers for this window (ui/kit/accessible.h), made when
    // one first asks; none leaves the window to the system's proxies.
    virtual AccessibleObject* newAccessible() { return nullptr; }

private:
    static LRESULT CALLBACK ownProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK subclassProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT classDefault(UINT message, WPARAM wParam, LPARAM lParam);
    void bind(HWND hwnd);
    void detach();
    // WM_GETOBJECT for the client area, answered with the window's own object.
    std::optional<LRESULT> answerAccessibility(WPARAM wParam, LPARAM lParam);
    void disconnectAccessible();

    UniqueWindow hwnd_;
    // A system control's class procedure, which the layer's own replaced.
    WNDPROC systemProcedure_ = nullptr;
    bool paintOnlyInSkin_ = false;
    int drawingHeld_ = 0;
    // One reference, held until the window goes.
    AccessibleObject* accessible_ = nullptr;
    std::string accessibleName_;
    HWND namingLabel_ = nullptr;
};

} // namespace vantrim::kit
