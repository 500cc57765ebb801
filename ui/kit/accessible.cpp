/*
 * Implements the IAccessible plumbing shared by the layer's windows: COM reference counting,
 * argument checks, and the translation of each IAccessible call into the small virtual hooks that
 * each kind overrides (role, name, value, state, elements). Most calls first null the caller's out
 * values, then refuse when disconnected, then use check() to accept either the object itself (0)
 * or one of its elements numbered from 1; only after that do they consult the hooks. A kind
 * without elements exposes its child windows instead, numbered from 1 in creation order, and hands
 * back the system's objects for them. Text goes out as BSTRs converted from the ANSI code page.
 */
#include "ui/kit/accessible.h"

#include <vector>

#include "ui/kit/window.h"

namespace vantrim::kit {
namespace {

BSTR toBstr(const std::string& text) {
    // The first call only measures the text in wide characters; the second fills the string that
    // was allocated for exactly that length.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    // Empty text gives an allocated empty string, not null; a null result means the allocation
    // failed.
    if (result && length > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result, length);
    return result;
}

// A text property: S_FALSE and no string where there is none, as screen readers expect.
HRESULT giveText(const std::string& text, BSTR* out) {
    // *out keeps what the caller set, which answerText has already made null.
    if (text.empty()) return S_FALSE;
    *out = toBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The window's children in the order they were made (each lies above those made before it).
std::vector<HWND> childWindows(HWND parent) {
    std::vector<HWND> children;
    // GW_CHILD gives the topmost child. Starting from the bottom of the z-order (GW_HWNDLAST) and
    // walking GW_HWNDPREV lists the direct children from the first made to the last made.
    const HWND top = GetWindow(parent, GW_CHILD);
    for (HWND child = top ? GetWindow(top, GW_HWNDLAST) : nullptr; child; child = GetWindow(child, GW_HWNDPREV))
        children.push_back(child);
    return children;
}

// A child window's own object: ours for the layer's windows, the system's for any other.
IDispatch* objectOf(HWND hwnd) {
    IDispatch* object = nullptr;
    // The object comes back holding a reference that passes to whoever receives it (a VARIANT or
    // an out pointer); on failure the result is null.
    if (FAILED(AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, IID_IDispatch, reinterpret_cast<void**>(&object))))
        return nullptr;
    return object;
}

// VariantInit without oleaut32, which is delay-loaded with oleacc.
void empty(VARIANT* out) { out->vt = VT_EMPTY; }

void setId(VARIANT* out, long id) {
    empty(out);
    out->vt = VT_I4;
    out->lVal = id;
}

HRESULT setObject(VARIANT* out, HWND hwnd) {
    empty(out);
    IDispatch* object = objectOf(hwnd);
    // With no object, the variant stays VT_EMPTY and S_FALSE tells the client that nothing is
    // there.
    if (!object) return S_FALSE;
    out->vt = VT_DISPATCH;
    out->pdispVal = object;
    return S_OK;
}

} // namespace

// A marker consumes itself and appends the character after it. So "&Yes" gives "Yes" and "A && B"
// gives "A & B"; a lone "&" at the end has nothing after it and is kept.
std::string withoutAccelerator(const std::string& caption) {
    std::string text;
    for (size_t at = 0; at < caption.size(); ++at) {
        if (caption[at] == '&' && at + 1 < caption.size()) ++at;
        text += caption[at];
    }
    return text;
}

std::string acceleratorKey(const std::string& caption) {
    for (size_t at = 0; at + 1 < caption.size(); ++at) {
        if (caption[at] != '&') continue;
        // Only the first single marker counts, and its character keeps its case: "&yes" gives
        // "Alt+y". A "&&" pair is stepped over, so "Save && &Exit" gives "Alt+E".
        if (caption[at + 1] != '&') return std::string("Alt+") + caption[at + 1];
        ++at;
    }
    return {};
}

void announce(DWORD event, HWND hwnd, LONG object, LONG child) { NotifyWinEvent(event, hwnd, object, child); }

// Dereferences window_, so this is valid only while connected.
HWND AccessibleObject::hwnd() const { return window_->handle(); }

HRESULT AccessibleObject::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    // IAccessible derives from IDispatch, which derives from IUnknown, so a single pointer serves
    // all three interfaces.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
        *object = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The count starts at 1, the reference the window keeps.
ULONG AccessibleObject::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG AccessibleObject::Release() {
    const LONG left = InterlockedDecrement(&references_);
    // The destructor is virtual, so deleting here also destroys the derived kind.
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT AccessibleObject::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}
HRESULT AccessibleObject::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT AccessibleObject::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT AccessibleObject::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return E_NOTIMPL;
}

HRESULT AccessibleObject::check(const VARIANT& child, long* id) const {
    // The connection is tested first so that a disconnected object never reaches elementCount(),
    // which may touch the window.
    if (!connected()) return CO_E_OBJNOTCONNECTED;
    if (child.vt != VT_I4) return E_INVALIDARG;
    // With 5 elements, ids 0 and 1 to 5 pass, while 6 or -1 give E_INVALIDARG; with no elements,
    // only 0 passes.
    if (child.lVal != CHILDID_SELF && (child.lVal < 1 || child.lVal > elementCount())) return E_INVALIDARG;
    *id = child.lVal;
    return S_OK;
}

HRESULT AccessibleObject::answerText(const VARIANT& child, BSTR* out,
                                     std::string (AccessibleObject::*what)(long) const) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    long id = 0;
    if (const HRESULT status = check(child, &id); status != S_OK) return status;
    // what points to a virtual member, so the kind's override answers; empty text becomes S_FALSE.
    return giveText((this->*what)(id), out);
}

// Elements get an empty name, which answers S_FALSE unless a kind overrides this.
std::string AccessibleObject::name(long child) const { return child == CHILDID_SELF ? window_->text() : std::string(); }

long AccessibleObject::state(long child) const {
    if (child != CHILDID_SELF) return 0;
    const HWND self = hwnd();
    long state = 0;
    if (!IsWindowVisible(self)) state |= STATE_SYSTEM_INVISIBLE;
    if (!IsWindowEnabled(self)) state |= STATE_SYSTEM_UNAVAILABLE;
    if (GetWindowLongPtrA(self, GWL_STYLE) & WS_TABSTOP) state |= STATE_SYSTEM_FOCUSABLE;
    // Holding the focus implies being focusable, even without WS_TABSTOP.
    if (GetFocus() == self) state |= STATE_SYSTEM_FOCUSED | STATE_SYSTEM_FOCUSABLE;
    return state;
}

HRESULT AccessibleObject::get_accParent(IDispatch** parent) {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (!connected()) return CO_E_OBJNOTCONNECTED;
    // The client area's parent is its window's frame, as for every window.
    return AccessibleObjectFromWindow(hwnd(), OBJID_WINDOW, IID_IDispatch, reinterpret_cast<void**>(parent));
}

HRESULT AccessibleObject::get_accChildCount(LONG* count) {
    if (!count) return E_POINTER;
    *count = 0;
    if (!connected()) return CO_E_OBJNOTCONNECTED;
    const long elements = elementCount();
    *count = elements > 0 ? elements : static_cast<LONG>(childWindows(hwnd()).size());
    return S_OK;
}

HRESULT AccessibleObject::get_accChild(VARIANT child, IDispatch** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!connected()) return CO_E_OBJNOTCONNECTED;
    if (child.vt != VT_I4) return E_INVALIDARG;
    const long elements = elementCount();
    // An element is no object of its own: its parent answers for it.
    if (elements > 0) return child.lVal >= 1 && child.lVal <= elements ? S_FALSE : E_INVALIDARG;
    const std::vector<HWND> children = childWindows(hwnd());
    if (child.lVal < 1 || child.lVal > static_cast<long>(children.size())) return E_INVALIDARG;
    *object = objectOf(children[static_cast<size_t>(child.lVal - 1)]);
    return *object ? S_OK : S_FALSE;
}

HRESULT AccessibleObject::get_accName(VARIANT child, BSTR* name) {
    return answerText(child, name, &AccessibleObject::name);
}

HRESULT AccessibleObject::get_accValue(VARIANT child, BSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    long id = 0;
    if (const HRESULT status = check(child, &id); status != S_OK) return status;
    const std::optional<std::string> text = this->value(id);
    // No value at all answers DISP_E_MEMBERNOTFOUND, whereas an empty value answers S_OK with an
    // empty string.
    if (!text) return DISP_E_MEMBERNOTFOUND;
    *value = toBstr(*text);
    return *value ? S_OK : E_OUTOFMEMORY;
}

HRESULT AccessibleObject::get_accDescription(VARIANT child, BSTR* description) {
    return answerText(child, description, &AccessibleObject::description);
}

HRESULT AccessibleObject::get_accRole(VARIANT child, VARIANT* role) {
    if (!role) return E_POINTER;
    empty(role);
    long id = 0;
    if (const HRESULT status = check(child, &id); status != S_OK) return status;
    setId(role, this->role(id));
    return S_OK;
}

HRESULT AccessibleObject::get_accState(VARIANT child, VARIANT* state) {
    if (!state) return E_POINTER;
    empty(state);
    long id = 0;
    if (const HRESULT status = check(child, &id); status != S_OK) return status;
    setId(state, this->state(id));
    return S_OK;
}

HRESULT AccessibleObject::get_accHelp(VARIANT child, BSTR* help) {
    if (!help) return E_POINTER;
    *help = nullptr;
    long id = 0;
    if (const HRESULT status = check(child, &id); status != S_OK) return status;
    // There is no help text; the call still validates the child so that bad ids get their error.
    return S_FALSE;
}

HRESULT AccessibleObject::get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) {
    if (!file || !topic) return E_POINTER;
    *file = nullptr;
    *topic = -1;
    long id = 0;
    if (const HRESULT status = check(child, &id); status != S_OK) return status;
    return S_FALSE;
}

HRESULT AccessibleObject::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
    return answerText(child, shortcut, &AccessibleObject::shortcut);
}

HRESULT AccessibleObject::get_accFocus(VARIANT* focus) {
    if (!focus) return E_POINTER;
    empty(focus);
    if (!connected()) return CO_E_OBJNOTCONNECTED;
    const HWND self = hwnd(), focused = GetFocus();
    if (focused == self) {
        // When the window itself holds the focus, the answer is an id: 0, or the kind's focused
        // element.
        setId(focus, focusedElement());
        return S_OK;
    }
    if (!focused || !IsChild(self, focused)) return S_FALSE;
    HWND child = focused;
    while (GetParent(child) != self) child = GetParent(child);
    return setObject(focus, child);
}

HRESULT AccessibleObject::get_accSelection(VARIANT* selection) {
    if (!selection) return E_POINTER;
    empty(selection);
    // There is no selection model, so the answer is always empty.
    return connected() ? S_FALSE : CO_E_OBJNOTCONNECTED;
}

HRESULT AccessibleObject::get_accDefaultAction(VARIANT child, BSTR* action) {
    return answerText(child, action, &AccessibleObject::defaultAction);
}

HRESULT AccessibleObject::accSelect(LONG flags, VARIANT child) {
    long id = 0;
    if (const HRESULT status = check(child, &id); status != S_OK) return status;
    // Flags must equal SELFLAG_TAKEFOCUS exactly, so a combination such as SELFLAG_TAKEFOCUS |
    // SELFLAG_TAKESELECTION is refused, as is any element.
    if (id != CHILDID_SELF || flags != SELFLAG_TAKEFOCUS) return DISP_E_MEMBERNOTFOUND;
    SetFocus(hwnd());
    return S_OK;
}

HRESULT AccessibleObject::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    long id = 0;
    if (const HRESULT status = check(child, &id); status != S_OK) return status;
    RECT place{};
    if (id == CHILDID_SELF) {
        GetClientRect(hwnd(), &place);
    } else if (const auto element = elementPlace(id)) {
        place = *element;
    } else {
        return DISP_E_MEMBERNOTFOUND;
    }
    // Treats the RECT as two POINTs, moving both corners to the screen. A client rectangle of
    // 0,0,200,30 whose window's client origin is at screen 100,50 gives left 100, top 50, width
    // 200, height 30.
    MapWindowPoints(hwnd(), nullptr, reinterpret_cast<POINT*>(&place), 2);
    *left = place.left;
    *top = place.top;
    *width = place.right - place.left;
    *height = place.bottom - place.top;
    return S_OK;
}

HRESULT AccessibleObject::accNavigate(LONG direction, VARIANT start, VARIANT* end) {
    if (!end) return E_POINTER;
    empty(end);
    long id = 0;
    if (const HRESULT status = check(start, &id); status != S_OK) return status;
    const long elements = elementCount();
    if (id == CHILDID_SELF && (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD)) {
        if (elements > 0) {
            setId(end, direction == NAVDIR_FIRSTCHILD ? 1 : elements);
            return S_OK;
        }
        const std::vector<HWND> children = childWindows(hwnd());
        if (children.empty()) return S_FALSE;
        return setObject(end, direction == NAVDIR_FIRSTCHILD ? children.front() : children.back());
    }
    // check() has already refused element ids when there are none, so this branch serves only
    // elements. With 5 elements, NEXT from 5 gives 6, which is out of range and answers S_FALSE.
    if (id != CHILDID_SELF && (direction == NAVDIR_NEXT || direction == NAVDIR_PREVIOUS)) {
        const long next = direction == NAVDIR_NEXT ? id + 1 : id - 1;
        if (next < 1 || next > elements) return S_FALSE;
        setId(end, next);
        return S_OK;
    }
    // Siblings of the window itself are its parent's to name.
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT AccessibleObject::accHitTest(LONG left, LONG top, VARIANT* child) {
    if (!child) return E_POINTER;
    empty(child);
    if (!connected()) return CO_E_OBJNOTCONNECTED;
    const HWND self = hwnd();
    POINT at{left, top};
    // The client sends screen coordinates; the element and client tests work in client
    // coordinates.
    ScreenToClient(self, &at);
    RECT client;
    GetClientRect(self, &client);
    if (!PtInRect(&client, at)) return S_FALSE;
    if (const long element = elementAt(at); element != CHILDID_SELF) {
        setId(child, element);
        return S_OK;
    }
    // The result is the window itself when no visible, non-transparent child covers the point,
    // hence the test against self.
    const HWND inner = ChildWindowFromPointEx(self, at, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    if (inner && inner != self) return setObject(child, inner);
    setId(child, CHILDID_SELF);
    return S_OK;
}

HRESULT AccessibleObject::accDoDefaultAction(VARIANT child) {
    long id = 0;
    if (const HRESULT status = check(child, &id); status != S_OK) return status;
    // A kind without an action answers DISP_E_MEMBERNOTFOUND.
    return doDefaultAction(id) ? S_OK : DISP_E_MEMBERNOTFOUND;
}

// Names and values cannot be written; only the error distinguishes a connected object from a
// disconnected one.
HRESULT AccessibleObject::put_accName(VARIANT, BSTR) { return connected() ? DISP_E_MEMBERNOTFOUND : CO_E_OBJNOTCONNECTED; }
HRESULT AccessibleObject::put_accValue(VARIANT, BSTR) {
    return connected() ? DISP_E_MEMBERNOTFOUND : CO_E_OBJNOTCONNECTED;
}

} // namespace vantrim::kit
