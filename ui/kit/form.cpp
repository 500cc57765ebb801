/*
 * Implements a top-level window whose title bar and frame are drawn by the skin. The non-client
 * area is removed, the caption strip and border are painted in WM_PAINT, and a body panel covering
 * the rest holds the controls. Sizes are kept at 96 dpi and scaled through applyDpi whenever the
 * dpi changes; it remakes the title font and icon, resizes the frame and lets each control place
 * itself again. Caption buttons are hit-tested and tracked by the form's own mouse handling and
 * act through WM_SYSCOMMAND. showModal runs a nested message loop until modalResult_ becomes
 * non-zero, and preTranslate supplies Tab, Enter and Escape navigation.
 */
#include "ui/kit/form.h"

#include <windowsx.h>

#include <algorithm>

#include "ui/kit/accessible_kinds.h"
#include "ui/kit/application.h"
#include "ui/kit/button.h"
#include "ui/kit/error_box.h"
#include "ui/kit/modal_scope.h"
#include "ui/kit/skin_registry.h"
#include "ui/kit/smooth_drawing.h"

namespace vantrim::kit {
namespace {

constexpr int kTitleIndent = 10;   // from the frame to the icon or title
constexpr int kIconSize = 16;
constexpr int kIconGap = 7;

int frameWidth(int dpi) {
    const int border = currentSkin().frame.borderWidth;
    // A skin border never vanishes when scaled down: a border of 1 at 40 dpi would scale to 0 and
    // is kept at 1. A skin with no border stays at 0.
    return border ? std::max(1, scale(border, dpi)) : 0;
}

} // namespace

void FormDeleter::operator()(Form* form) const {
    // onDestroy runs while the form is still whole, before any member or window goes.
    form->runDestroyStep();
    delete form;
}

Form::Form(const Args& args)
    : args_(args), font_(args.font), colour_(args.colour), clientWidth_(args.clientWidth),
      clientHeight_(args.clientHeight) {
    const DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN | (args.systemMenu ? WS_SYSMENU : 0) |
                        (args.minimiseBox ? WS_MINIMIZEBOX : 0);
    // WS_EX_CONTROLPARENT lets dialog navigation reach into the body panel's controls.
    createOwn(args.className.c_str(), WS_EX_CONTROLPARENT, style, nullptr, args.caption);
    // The dpi is read from the new window, so the first layout matches its monitor.
    dpi_ = dpiOf(handle());
    body_.reset(new Panel(*this, Panel::Args{{.bounds = {0, 0, clientWidth_, clientHeight_}}}));
    // This sizes the frame around the body and scales the controls to the window's dpi.
    applyDpi(dpi_);
}

Form::~Form() {
    // The application stops pointing at a form that is going away.
    if (Application* app = Application::current(); app && app->mainForm() == this) app->setMainForm(nullptr);
    // The body and its controls are destroyed here, while the form's own members are still alive.
    body_.reset();
}

void Form::runCreateStep() {
    if (onCreate) guarded(onCreate);
}

void Form::runDestroyStep() {
    if (onDestroy) guarded(onDestroy);
}

void Form::forget(Control* control) {
    std::erase(controls_, control);
    std::erase(tabOrder_, control);
    // A forgotten button can no longer be pressed by Enter or Escape.
    if (defaultButton_ == control) defaultButton_ = nullptr;
    if (cancelButton_ == control) cancelButton_ = nullptr;
}

void Form::becomeMainForm() {
    isMainForm_ = true;
    // The taskbar button belongs to the main form and shows its caption.
    const LONG_PTR exStyle = GetWindowLongPtrA(handle(), GWL_EXSTYLE);
    SetWindowLongPtrA(handle(), GWL_EXSTYLE, exStyle | WS_EX_APPWINDOW);
}

void Form::setColour(COLORREF colour) {
    colour_ = colour;
    // The body is repainted because it covers the whole client area below the caption.
    InvalidateRect(body_->handle(), nullptr, TRUE);
}

void Form::setClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
    // The frame is resized first, so the body's new bounds fit inside it.
    placeFrame();
    body_->setBounds({0, 0, width, height});
}

// These are in design pixels: with a border of 1, a client width of 380 gives 382. The height adds
// the caption once and the border once at the bottom, since the caption strip covers the top edge.
int Form::outerWidth() const { return clientWidth_ + 2 * currentSkin().frame.borderWidth; }

int Form::outerHeight() const {
    const Skin::Frame& frame = currentSkin().frame;
    return clientHeight_ + frame.captionHeight + frame.borderWidth;
}

// The body starts right of the left border and below the caption strip, whose height includes the
// top edge.
POINT Form::bodyOrigin() const { return {frameWidth(dpi_), scale(currentSkin().frame.captionHeight, dpi_)}; }

void Form::placeFrame() {
    const POINT origin = bodyOrigin();
    // At 144 dpi with a border of 1 (scaled to 2) and a caption of 30 (scaled to 45), a 380 by 420
    // client becomes a 574 by 677 window.
    const int width = scale(clientWidth_, dpi_) + 2 * origin.x;
    const int height = scale(clientHeight_, dpi_) + origin.y + frameWidth(dpi_);
    SetWindowPos(handle(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(handle(), nullptr, FALSE);
}

void Form::applyDpi(int dpi) {
    dpi_ = dpi;
    const Skin::Frame& frame = currentSkin().frame;
    // The title font and icon are fixed-size handles, so both are made again at the new dpi.
    titleFont_ = createFont({frame.titleFont, frame.titleFontHeight}, dpi);
    const int iconSize = scale(kIconSize, dpi);
    smallIcon_.reset(static_cast<HICON>(
        LoadImageA(GetModuleHandleA(nullptr), "MAINICON", IMAGE_ICON, iconSize, iconSize, LR_DEFAULTCOLOR)));
    placeFrame();
    // Each control places itself and remakes its font, and dpiChanged runs only after all of them
    // are done.
    for (Control* control : controls_) control->applyDpi();
    dpiChanged();
}

void Form::centre() {
    RECT window, area;
    GetWindowRect(handle(), &window);
    const HWND owner = GetWindow(handle(), GW_OWNER);
    MONITORINFO monitor{sizeof monitor};
    // The monitor comes from the owner when there is one, so a dialog opens on its owner's screen.
    GetMonitorInfoA(MonitorFromWindow(owner ? owner : handle(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    area = monitor.rcWork;
    // OwnerCentre centres over a visible owner's window; otherwise the form centres on the
    // monitor's work area.
    if (args_.position == Position::OwnerCentre && owner && IsWindowVisible(owner)) GetWindowRect(owner, &area);
    const int width = window.right - window.left, height = window.bottom - window.top;
    int left = area.left + (area.right - area.left - width) / 2;
    int top = area.top + (area.bottom - area.top - height) / 2;
    // Never with its title bar off the screen.
    left = std::max<int>(monitor.rcWork.left, std::min<int>(left, monitor.rcWork.right - width));
    // Both coordinates are clamped to the work area. A 400-wide form over an owner spanning 0..200
    // gets left -100, which is raised to the work area's left edge.
    top = std::max<int>(monitor.rcWork.top, std::min<int>(top, monitor.rcWork.bottom - height));
    SetWindowPos(handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Centred on another monitor, the form may have a new dpi by now.
    if (const int now = dpiOf(handle()); now != dpi_) applyDpi(now);
}

void Form::show() {
    // The form is centred only on its first show, so a form the user moved and shows again stays
    // where it was.
    if (args_.position != Position::Manual && !centred_) {
        centre();
        centred_ = true;
    }
    ShowWindow(handle(), SW_SHOW);
    SetForegroundWindow(handle());
}

void Form::hide() { ShowWindow(handle(), SW_HIDE); }

void Form::close() {
    // Closing the main form ends the application, and a modal form ends its loop with the cancel
    // result. Any other form is only hidden, so it can be shown again.
    if (isMainForm_) {
        if (Application* app = Application::current()) app->terminate();
    } else if (modal_) {
        modalResult_ = kCancelResult;
    } else {
        hide();
    }
}

int Form::showModal() {
    Application* app = Application::current();
    if (app && app->endRequested()) return kCancelResult;
    // Owned by the window active now: above it, and without a taskbar button of its own.
    HWND owner = GetActiveWindow();
    // A form never becomes its own owner; without an active window it falls back to the main form,
    // if that is visible.
    if (owner == handle()) owner = nullptr;
    if (!owner && app && app->mainForm() && IsWindowVisible(app->mainForm()->handle()))
        owner = app->mainForm()->handle();
    // GWLP_HWNDPARENT sets the owner of a top-level window, which keeps the modal form above it.
    SetWindowLongPtrA(handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    modal_ = true;
    // Zero means the loop is running; any non-zero value ends it.
    modalResult_ = 0;
    ModalScope modal(handle());
    show();
    if (args_.dialog) announce(EVENT_SYSTEM_DIALOGSTART, handle(), OBJID_WINDOW);
    if (alert_) announce(EVENT_SYSTEM_ALERT, handle());
    MSG msg;
    while (modalResult_ == 0) {
        // This is checked on each turn, so an end request or a destroyed form ends the loop with
        // the cancel result before the next wait.
        if ((app && app->endRequested()) || !IsWindow(handle())) {
            modalResult_ = kCancelResult;
            break;
        }
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        // A WM_QUIT taken here is posted again so the outer loop also sees it and ends. A result
        // of -1 is a GetMessage error.
        if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));   // for the loop outside
        if (got == 0 || got == -1) {
            modalResult_ = kCancelResult;
            break;
        }
        if (app) {
            // With an application, its dispatch handles the message; otherwise plain translate and
            // dispatch do.
            app->dispatch(msg);
        } else {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // The scope ends before the form hides, so the rest of the program can take input again when
    // the form disappears.
    modal.end();
    // The window may have been destroyed while the loop ran.
    if (IsWindow(handle())) hide();
    modal_ = false;
    return modalResult_;
}

AccessibleObject* Form::newAccessible() { return newFormObject(*this, args_.dialog); }

void Form::setDefaultButton(Button* button) {
    // The old default button loses its default look first.
    if (defaultButton_) defaultButton_->setDefault(false);
    defaultButton_ = button;
    if (button) button->setDefault(true);
}

void Form::setCancelButton(Button* button) { cancelButton_ = button; }

void Form::setActiveControl(Control& control) {
    lastFocus_ = control.handle();
    // Focus moves now only if the form is active; otherwise WM_ACTIVATE applies it later.
    if (GetActiveWindow() == handle()) SetFocus(lastFocus_);
}

void Form::moveFocus(bool forward, bool byKeyboard) {
    // An explicit tab order wins when set, otherwise the controls' order is used. Only visible,
    // enabled tab stops count.
    const std::vector<Control*>& order = tabOrder_.empty() ? controls_ : tabOrder_;
    std::vector<Control*> stops;
    for (Control* control : order)
        if (control->tabStop() && IsWindowVisible(control->handle()) && IsWindowEnabled(control->handle()))
            stops.push_back(control);
    if (stops.empty()) return;
    const HWND focus = GetFocus();
    // IsChild also finds the focus when it sits in a control's child window.
    auto at = std::find_if(stops.begin(), stops.end(), [&](Control* c) {
        return c->handle() == focus || IsChild(c->handle(), focus);
    });
    size_t next = 0;
    if (at != stops.end()) {
        const size_t here = static_cast<size_t>(at - stops.begin());
        // With stops A, B and C and focus on B, forward gives C and backward gives A, and forward
        // from C wraps to A. If the focus is in none of them, forward starts at A and backward at
        // C.
        next = forward ? (here + 1) % stops.size() : (here + stops.size() - 1) % stops.size();
    } else if (!forward) {
        next = stops.size() - 1;
    }
    const HWND target = stops[next]->handle();
    // Focus cues appear once the keyboard is used, as in the system's dialogs.
    if (byKeyboard) SendMessageA(handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    SetFocus(target);
    // Text fields get all their text selected, as in the system's dialogs.
    if (SendMessageA(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(target, EM_SETSEL, 0, -1);
}

bool Form::preTranslate(MSG& msg) {
    if (msg.message == WM_KEYDOWN) {
        const HWND focus = GetFocus();
        // The message itself is passed so the focused control can claim a key; Memo uses this to
        // give Tab back.
        const LRESULT wants =
            focus ? SendMessageA(focus, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) : 0;
        const bool control = GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
        switch (msg.wParam) {
        case VK_TAB:
            // Ctrl+Tab, Alt+Tab and controls that keep Tab let the key through unchanged.
            if (control || (wants & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) break;
            moveFocus(GetKeyState(VK_SHIFT) >= 0, true);
            return true;
        case VK_RETURN:
            if (wants & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
            // A focused window whose press reports true takes Enter itself.
            if (Window* focused = fromHandle(focus); focused && focused->press()) return true;
            if (defaultButton_ && defaultButton_->visible() && defaultButton_->enabled()) defaultButton_->press();
            // Enter is consumed even when nothing was pressed, and so is Escape below.
            return true;
        case VK_ESCAPE:
            if (cancelButton_ && cancelButton_->visible() && cancelButton_->enabled()) cancelButton_->press();
            return true;
        }
    }
    // All other messages go through the system's dialog handling, which covers arrow keys and
    // mnemonics; true means the message was handled.
    return IsDialogMessageA(handle(), &msg) != FALSE;
}

RECT Form::captionRect() const {
    RECT all;
    GetClientRect(handle(), &all);
    // The strip runs across the top, from the window's top edge down to where the body starts.
    return {0, 0, all.right, bodyOrigin().y};
}

std::vector<Form::CaptionButton> Form::captionButtons() const {
    std::vector<CaptionButton> buttons;
    const RECT caption = captionRect();
    const int border = frameWidth(dpi_), width = scale(currentSkin().captionButtons.width, dpi_);
    int right = caption.right - border;
    const auto add = [&](UINT command) {
        // Buttons run right to left from inside the right border. With caption right 400, border 1
        // and width 30, close covers 369..399 and minimise 339..369, each from the border down to
        // the caption's bottom.
        buttons.push_back({command, {right - width, border, right, caption.bottom}});
        right -= width;
    };
    if (args_.closeBox) add(SC_CLOSE);
    if (args_.minimiseBox) add(SC_MINIMIZE);
    return buttons;
}

int Form::captionButtonAt(POINT client) const {
    const auto buttons = captionButtons();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (PtInRect(&buttons[i].rect, client)) return static_cast<int>(i);
    return -1;
}

void Form::paintFrame(HDC dc) {
    const Skin& skin = currentSkin();
    const Skin::Frame& frame = skin.frame;
    const Skin::CaptionButtons& look = skin.captionButtons;
    RECT all;
    GetClientRect(handle(), &all);
    const RECT caption = captionRect();
    fillRect(dc, caption, active_ ? frame.caption : frame.captionInactive);
    frameRect(dc, all, active_ ? frame.border : frame.borderInactive, frameWidth(dpi_));

    int left = frameWidth(dpi_) + scale(kTitleIndent, dpi_);
    if (args_.icon && smallIcon_) {
        const int size = scale(kIconSize, dpi_);
        DrawIconEx(dc, left, (caption.bottom - size) / 2, smallIcon_.get(), size, size, 0, nullptr, DI_NORMAL);
        left += size + scale(kIconGap, dpi_);
    }
    const auto buttons = captionButtons();
    // The title ends at the leftmost button, which is the last one added.
    RECT title{left, 0, buttons.empty() ? caption.right - left : buttons.back().rect.left, caption.bottom};
    {
        SelectScope font(dc, titleFont_.get());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, active_ ? frame.title : frame.titleInactive);
        const std::string text = this->text();
        DrawTextA(dc, text.c_str(), -1, &title, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
        const bool close = buttons[i].command == SC_CLOSE;
        // A button looks hot only while nothing is pressed or while it is the pressed one, so
        // dragging from a pressed button lights no other. The pressed look needs the mouse back
        // over that button.
        const bool hot = hotButton_ == static_cast<int>(i) && (pressedButton_ < 0 || pressedButton_ == hotButton_);
        const bool pressed = hot && pressedButton_ == static_cast<int>(i);
        COLORREF glyph = active_ ? look.glyph : look.glyphInactive;
        if (pressed || hot) {
            fillRect(dc, buttons[i].rect, close ? (pressed ? look.closePressed : look.closeHot)
                                                : (pressed ? look.pressed : look.hot));
            // The close button's glyph switches colour to stand out on its coloured background.
            if (close) glyph = look.closeGlyphHot;
        }
        const int size = scale(look.glyphSize, dpi_);
        const RECT& r = buttons[i].rect;
        const int x = (r.left + r.right - size) / 2, y = (r.top + r.bottom - size) / 2;
        drawImage(dc, {x, y, x + size, y + size}, close ? look.closeImage : look.minimiseImage, glyph);
    }
}

void Form::trackCaptionButtons(UINT message, LPARAM lParam) {
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const int under = captionButtonAt(at);
    // Both states are packed into one number to detect any change: hot 0 with pressed -1 gives -1,
    // and hot -1 with pressed -1 gives -9. With at most two buttons the pairs never collide.
    const int before = hotButton_ * 8 + pressedButton_;
    switch (message) {
    case WM_MOUSEMOVE:
        if (hotButton_ < 0 && under >= 0) {
            // Leave tracking is requested when the mouse first reaches a button, so WM_MOUSELEAVE
            // later clears the hot state.
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, handle(), 0};
            TrackMouseEvent(&track);
        }
        hotButton_ = under;
        break;
    case WM_MOUSELEAVE:
        hotButton_ = -1;
        break;
    case WM_LBUTTONDOWN:
        if (under >= 0) {
            pressedButton_ = under;
            // Capture keeps the release coming here even when the mouse is off the window.
            SetCapture(handle());
        }
        break;
    case WM_LBUTTONUP:
        if (pressedButton_ >= 0) {
            const int pressed = std::exchange(pressedButton_, -1);
            ReleaseCapture();
            // Only a release over the pressed button acts, and the command goes through
            // WM_SYSCOMMAND so the system closes or minimises. The whole window is already
            // invalidated, so the caption check below is skipped.
            if (under == pressed) {
                hotButton_ = -1;
                InvalidateRect(handle(), nullptr, FALSE);
                SendMessageA(handle(), WM_SYSCOMMAND, captionButtons()[static_cast<size_t>(pressed)].command, 0);
                return;
            }
        }
        break;
    }
    if (before != hotButton_ * 8 + pressedButton_) {
        const RECT caption = captionRect();
        InvalidateRect(handle(), &caption, FALSE);
    }
}

LRESULT Form::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCALCSIZE:
        // The whole window is client area: the frame and title bar are the skin's to draw.
        return 0;
    case WM_NCACTIVATE:
        active_ = wParam != FALSE;
        InvalidateRect(handle(), nullptr, FALSE);
        // -1: the system must not draw its own title bar now.
        return defaultMessage(message, wParam, -1);
    case WM_NCHITTEST: {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(handle(), &at);
        const RECT caption = captionRect();
        // The caption outside its buttons drags the window. Everything else counts as client area,
        // so the frame offers no resize edges.
        return PtInRect(&caption, at) && captionButtonAt(at) < 0 ? HTCAPTION : HTCLIENT;
    }
    case WM_SETTEXT: {
        // The system would paint its own title bar here.
        const LRESULT result = defaultWithoutDrawing(message, wParam, lParam);
        InvalidateRect(handle(), nullptr, FALSE);
        return result;
    }
    case WM_ERASEBKGND:
        // There is nothing to erase: painting covers the frame and the body covers the rest.
        return 1;
    case WM_PAINT: {
        PaintScope paint(handle());
        // Only the title bar and the frame's edges show; the body covers the rest. The edges
        // are plain lines, drawn straight; the title bar (which changes with the mouse and the
        // activation) goes through a buffer of its own size rather than one of the whole window.
        RECT all;
        GetClientRect(handle(), &all);
        const Skin::Frame& frame = currentSkin().frame;
        frameRect(paint.dc(), all, active_ ? frame.border : frame.borderInactive, frameWidth(dpi_));
        const RECT caption = captionRect();
        if (RECT area; IntersectRect(&area, &paint.area(), &caption)) {
            DoubleBuffer buffer(paint.dc(), area);
            paintFrame(buffer.dc());
        }
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        // Mouse messages on the form itself serve only the caption buttons.
        trackCaptionButtons(message, lParam);
        return 0;
    case WM_CAPTURECHANGED:
        if (pressedButton_ >= 0) {
            // Losing the capture elsewhere cancels a press without acting on it.
            pressedButton_ = -1;
            InvalidateRect(handle(), nullptr, FALSE);
        }
        break;
    case WM_ACTIVATE:
        // On deactivation the focused child is remembered. On activation, unless minimised, that
        // child gets the focus back, or else the first tab stop gets it. Returning 0 keeps the
        // default handling from setting the focus itself.
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (const HWND focus = GetFocus(); focus && IsChild(handle(), focus)) lastFocus_ = focus;
        } else if (!HIWORD(wParam)) {
            if (lastFocus_ && IsWindow(lastFocus_) && IsWindowVisible(lastFocus_) && IsChild(handle(), lastFocus_))
                SetFocus(lastFocus_);
            else
                moveFocus(true, false);
        }
        return 0;
    case WM_SHOWWINDOW:
        // wParam is non-zero only when the form is being shown.
        if (wParam && onShow) guarded(onShow);
        break;
    case WM_CLOSE:
        // Closing goes through close(), so the window is not destroyed here.
        close();
        return 0;
    case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        // HIWORD holds the new dpi. applyDpi sets the size, and only the suggested position is
        // taken from the system.
        applyDpi(HIWORD(wParam));
        SetWindowPos(handle(), nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SETCURSOR:
        // While the application shows the busy cursor, the system's own cursor choice is skipped.
        if (Application::showBusyCursor()) return TRUE;
        break;
    case WM_SETTINGCHANGE:
        // Of all setting changes, only high contrast needs a repaint.
        if (wParam != SPI_SETHIGHCONTRAST) break;
        [[fallthrough]];
    case WM_SYSCOLORCHANGE:
        // High contrast went on or off, or its colours changed: the whole form paints again.
        systemColoursChanged();
        RedrawWindow(handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
        break;
    }
    return Window::handleMessage(message, wParam, lParam);
}

} // namespace vantrim::kit
