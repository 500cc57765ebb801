#pragma once
// What a screen reader reads of the layer's windows: each kind of window answers WM_GETOBJECT
// with an IAccessible of its own (role, name, state, value, default action), since the
// system's proxies know only its own classes and ours are drawn by us.
//
// An object belongs to its window, which keeps one reference and disconnects it when it is
// destroyed: from then on every call answers CO_E_OBJNOTCONNECTED and nothing of the window
// is touched, however long a screen reader keeps its reference. Calls arrive on the window's
// own thread (from another process through COM's message loop), as the window's messages do.
//
// oleacc is delay-loaded (ui/kit/oleacc_delay.def): it is mapped when a screen reader first
// asks, never at start.
#include <windows.h>
#include <oleacc.h>

#include <optional>
#include <string>

namespace vantrim::kit {

class Window;

class AccessibleObject : public IAccessible {
public:
    AccessibleObject(const AccessibleObject&) = delete;
    AccessibleObject& operator=(const AccessibleObject&) = delete;

    // The window is going: every later call answers CO_E_OBJNOTCONNECTED.
    void disconnect() { window_ = nullptr; }
    bool connected() const { return window_ != nullptr; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch: no type information; screen readers call IAccessible directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;
    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

protected:
    explicit AccessibleObject(Window& window) : window_(&window) {}
    virtual ~AccessibleObject() = default;

    // What a kind says of itself (child 0, CHILDID_SELF) or of one of its simple elements
    // (1 to elementCount()); called only while connected.
    virtual long role(long child) const = 0;
    // By default the window's text.
    virtual std::string name(long child) const;
    virtual std::optional<std::string> value(long) const { return std::nullopt; }
    virtual std::string description(long) const { return {}; }
    // By default what the window shows of itself: hidden, disabled, focused, a tab stop.
    virtual long state(long child) const;
    virtual std::string shortcut(long) const { return {}; }
    virtual std::string defaultAction(long) const { return {}; }
    // Runs the default action; false where there is none.
    virtual bool doDefaultAction(long) { return false; }
    // Elements that are no windows of their own (a text's lines, a tree's items); a kind
    // that has none lists its child windows as its children.
    virtual long elementCount() const { return 0; }
    // Where an element is shown, in client coordinates; none while it is not shown.
    virtual std::optional<RECT> elementPlace(long) const { return std::nullopt; }
    // The element at a point of the client area, or 0.
    virtual long elementAt(POINT) const { return CHILDID_SELF; }
    // The element that holds the focus when the window does; 0 (the window itself) by default.
    virtual long focusedElement() const { return CHILDID_SELF; }

    HWND hwnd() const;
    Window& window() const { return *window_; }

private:
    // S_OK with the child's number in *id when the variant names this object or one of its
    // elements; otherwise the error to answer.
    HRESULT check(const VARIANT& child, long* id) const;
    HRESULT answerText(const VARIANT& child, BSTR* out, std::string (AccessibleObject::*what)(long) const) const;

    LONG references_ = 1;
    Window* window_;
};

// The text of a caption as it reads: "&" marks the accelerator and "&&" stands for "&".
std::string withoutAccelerator(const std::string& caption);
// "Alt+Y" for a caption "&Yes"; empty where the caption has no accelerator.
std::string acceleratorKey(const std::string& caption);

// Tells assistive technology of a change in a window's client object (a new name or value,
// the focus, a dialog that opened): user32's NotifyWinEvent, which needs no oleacc.
void announce(DWORD event, HWND hwnd, LONG object = OBJID_CLIENT, LONG child = CHILDID_SELF);

} // namespace vantrim::kit
