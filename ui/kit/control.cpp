#include "ui/kit/control.h"

#include <windowsx.h>

#include "ui/kit/application.h"
#include "ui/kit/error_box.h"
#include "ui/kit/form.h"
#include "ui/kit/panel.h"

namespace vantrim::kit {
namespace {

template <typename... A>
void fire(const std::function<void(A...)>& handler, A... args) {
    if (handler) guarded([&] { handler(args...); });
}

} // namespace

Control::Control(Form& form, Panel* parent, const Placement& placement, std::optional<Font> font)
    : form_(form), parent_(parent), bounds_(placement.bounds), align_(placement.align),
      fontChoice_(std::move(font)), initiallyVisible_(placement.visible), initialTabStop_(placement.tabStop) {}

Control::~Control() {
    form_.forget(this);
    if (parent_) parent_->release(this);
}

void Control::attach() {
    form_.remember(this);
    if (parent_) parent_->adopt(this);
    updateFont();
    if (parent_ && align_ != Align::None) parent_->arrange();
    attached_ = true;
    // Later controls lie on top of earlier ones; the tab order is kept by the form. Each call
    // to the window manager costs (the window was made with its final style, shown when its
    // placement says so), so the window is put on top and placed at once.
    placeWindow(true);
}

DWORD Control::creationStyle(DWORD style) const {
    style = initialTabStop_ ? style | WS_TABSTOP : style & ~static_cast<DWORD>(WS_TABSTOP);
    return style | WS_CLIPSIBLINGS | (initiallyVisible_ ? WS_VISIBLE : 0);
}

HWND Control::parentHandle() const { return parent_ ? parent_->handle() : form_.handle(); }

int Control::dpi() const { return form_.dpi(); }

void Control::setBounds(const Bounds& bounds) {
    if (bounds == bounds_) return;
    bounds_ = bounds;
    placeWindow();
}

void Control::setLeft(int left) { setBounds({left, bounds_.top, bounds_.width, bounds_.height}); }
void Control::setTop(int top) { setBounds({bounds_.left, top, bounds_.width, bounds_.height}); }

void Control::placeWindow() { placeWindow(false); }

void Control::placeWindow(bool onTop) {
    if (!attached_) return;
    const int d = dpi();
    POINT origin{0, 0};
    if (!parent_) origin = form_.bodyOrigin();
    const int x = origin.x + scale(bounds_.left, d), y = origin.y + scale(bounds_.top, d);
    const RECT place{x, y, x + scale(bounds_.width, d), y + scale(bounds_.height, d)};
    if (!onTop && EqualRect(&place, &placed_)) return;
    placed_ = place;
    SetWindowPos(handle(), HWND_TOP, x, y, place.right - x, place.bottom - y,
                 (onTop ? 0 : SWP_NOZORDER) | SWP_NOACTIVATE);
}

bool Control::visible() const { return (GetWindowLongPtrA(handle(), GWL_STYLE) & WS_VISIBLE) != 0; }
void Control::setVisible(bool visible) { ShowWindow(handle(), visible ? SW_SHOWNA : SW_HIDE); }
bool Control::enabled() const { return IsWindowEnabled(handle()) != FALSE; }
void Control::setEnabled(bool enabled) { EnableWindow(handle(), enabled); }
bool Control::tabStop() const { return (GetWindowLongPtrA(handle(), GWL_STYLE) & WS_TABSTOP) != 0; }
void Control::setFocus() { SetFocus(handle()); }
bool Control::focused() const { return GetFocus() == handle(); }

Font Control::font() const { return fontChoice_.value_or(form_.font()); }

void Control::setFont(const std::optional<Font>& font) {
    fontChoice_ = font;
    fontDpi_ = 0;
    applyDpi();
}

void Control::applyDpi() {
    updateFont();
    placeWindow();
}

void Control::updateFont() {
    const int d = dpi();
    if (fontDpi_ == d) return;
    font_ = createFont(font(), d);
    fontDpi_ = d;
    // Before the window is shown there is nothing to redraw.
    SendMessageA(handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), attached_);
    fontChanged();
}

void Control::paintBackdrop(HDC dc) const {
    const HWND parent = parentHandle();
    RECT self;
    GetWindowRect(handle(), &self);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&self), 2);
    POINT old;
    OffsetViewportOrgEx(dc, -self.left, -self.top, &old);
    SendMessageA(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    SetViewportOrgEx(dc, old.x, old.y, nullptr);
    if (!parent_) return;
    // Siblings beneath this one, the lowest first: the parent's children in the order they
    // were made, since each was put on top of those before it. Walked from the layer's own
    // list and styles, which cost no trip to the window manager: under load, asking it for
    // each sibling of each label made the first paint of a full window slow.
    for (const Control* sibling : parent_->children()) {
        if (sibling == this) break;
        RECT other, overlap;
        if (!(GetWindowLongPtrA(sibling->handle(), GWL_STYLE) & WS_VISIBLE)) continue;
        GetWindowRect(sibling->handle(), &other);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&other), 2);
        if (!IntersectRect(&overlap, &other, &self)) continue;
        OffsetViewportOrgEx(dc, other.left - self.left, other.top - self.top, &old);
        SendMessageA(sibling->handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        SetViewportOrgEx(dc, old.x, old.y, nullptr);
    }
}

bool Control::hasNonClientArea() const {
    constexpr LONG_PTR kFrames = WS_BORDER | WS_DLGFRAME | WS_THICKFRAME | WS_HSCROLL | WS_VSCROLL;
    constexpr LONG_PTR kEdges = WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME;
    return (GetWindowLongPtrA(handle(), GWL_STYLE) & kFrames) || (GetWindowLongPtrA(handle(), GWL_EXSTYLE) & kEdges);
}

LRESULT Control::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const auto at = [&] { return std::pair{unscale(GET_X_LPARAM(lParam), dpi()), unscale(GET_Y_LPARAM(lParam), dpi())}; };
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        const MouseButton button = message == WM_LBUTTONDOWN   ? MouseButton::Left
                                   : message == WM_RBUTTONDOWN ? MouseButton::Right
                                                               : MouseButton::Middle;
        // The control takes its own press first (a text field its focus, caret and
        // selection capture), then the handler runs, as a person expects of a press: a
        // handler that starts a move of the window releases that capture, and the move loop
        // takes the release. Run the other way round, the move loop took the release before
        // the text field set its capture, which it then held until another press.
        const LRESULT result = Window::handleMessage(message, wParam, lParam);
        const auto [x, y] = at();
        fire(onMouseDown, button, x, y);
        return result;
    }
    case WM_MOUSEMOVE:
        if (!hot_) {
            hot_ = true;
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, handle(), 0};
            TrackMouseEvent(&track);
            fire(onMouseEnter);
            InvalidateRect(handle(), nullptr, FALSE);
        }
        break;
    case WM_MOUSELEAVE:
        hot_ = false;
        fire(onMouseLeave);
        InvalidateRect(handle(), nullptr, FALSE);
        break;
    case WM_SETFOCUS: {
        const LRESULT result = defaultMessage(message, wParam, lParam);
        fire(onEnter);
        return result;
    }
    case WM_KILLFOCUS: {
        const LRESULT result = defaultMessage(message, wParam, lParam);
        fire(onExit);
        return result;
    }
    case WM_SETCURSOR:
        if (Application::showBusyCursor()) return TRUE;
        break;
    case WM_NCPAINT:
        // Nothing to draw outside the client area, so the system is not asked for the
        // window's DC (each costs a trip to the window manager, for every control as a
        // form first shows).
        if (!hasNonClientArea()) return 0;
        break;
    }
    return Window::handleMessage(message, wParam, lParam);
}

} // namespace vantrim::kit
