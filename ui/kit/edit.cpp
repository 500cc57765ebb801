/*
 * Wraps the system EDIT control as a skinned text field and, in Memo, as a multi-line text area.
 * The system draws the text and a one-pixel border, and the non-client paint step then draws the
 * skin's border over it in a look chosen from hover, focus and enabled state. Focus and hover
 * changes force that frame to repaint. The parent reflects colour and command notifications back
 * through reflected, which supplies the background brush and raises onChange.
 */
#include "ui/kit/edit.h"

#include "ui/kit/accessible_kinds.h"
#include "ui/kit/error_box.h"
#include "ui/kit/panel.h"
#include "ui/kit/skin_painter.h"
#include "ui/kit/system_look.h"

namespace vantrim::kit {

// The single-line field scrolls its text sideways instead of stopping at the control's width.
Edit::Edit(Panel& parent, const Args& args) : Edit(parent, args, ES_AUTOHSCROLL) {}

Edit::Edit(Panel& parent, const Args& args, DWORD style)
    : Control(parent.form(), &parent, args.place, args.font),
      colour_(args.colour.value_or(GetSysColor(COLOR_WINDOW))), brush_(CreateSolidBrush(colour_)) {
    // WS_BORDER gives the one-pixel frame that the skin draws over.
    createSystem("EDIT", 0, WS_CHILD | WS_BORDER | style | (args.readOnly ? ES_READONLY : 0), parentHandle(),
                 args.text);
    attach();
}

void Edit::setColour(COLORREF colour) {
    // The same colour again makes no new brush and no repaint.
    if (colour == colour_) return;
    colour_ = colour;
    // The brush is replaced before invalidating, so the colour request during the repaint hands
    // out the new one.
    brush_.reset(CreateSolidBrush(colour));
    InvalidateRect(handle(), nullptr, TRUE);
}

LRESULT Edit::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCPAINT: {
        const LRESULT result = Control::handleMessage(message, wParam, lParam);
        WindowDc dc(handle(), true);
        RECT all;
        GetWindowRect(handle(), &all);
        // The window rectangle is shifted to start at 0,0, so the border is painted in the
        // window's own coordinates.
        OffsetRect(&all, -all.left, -all.top);
        ControlState state{.hot = hot(), .focused = focused(), .disabled = !enabled()};
        paintEditBorder(dc.get(), all, state, dpi());
        return result;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE: {
        const bool wasHot = hot();
        const LRESULT result = Control::handleMessage(message, wParam, lParam);
        // A focus change always alters the border, but a mouse move or leave only does when it
        // flipped the hover state, which saves a frame repaint on every move. IsWindow guards
        // against the window being gone after the base's handling.
        if (IsWindow(handle()) && (message == WM_SETFOCUS || message == WM_KILLFOCUS || wasHot != hot()))
            RedrawWindow(handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        return result;
    }
    }
    return Control::handleMessage(message, wParam, lParam);
}

std::optional<LRESULT> Edit::reflected(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CTLCOLOREDIT:
    // A read-only edit asks with WM_CTLCOLORSTATIC and an editable one with WM_CTLCOLOREDIT, and
    // both get the same colours. In high contrast the chosen colour gives way to the system's
    // window colour.
    case WM_CTLCOLORSTATIC: {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        if (highContrast()) {
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        SetBkColor(dc, colour_);
        return reinterpret_cast<LRESULT>(brush_.get());
    }
    case WM_COMMAND:
        // EN_CHANGE follows each change of the text, and the handler runs guarded.
        if (HIWORD(wParam) == EN_CHANGE && onChange) guarded(onChange);
        return 0;
    }
    return std::nullopt;
}

Memo::Memo(Panel& parent, const Args& args)
    : Edit(parent, args, ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL) {
    // The system's default limit is about 32 KB: a long log would be cut, or take no typing.
    SendMessageA(handle(), EM_SETLIMITTEXT, 0, 0);
}

AccessibleObject* Edit::newAccessible() { return newTextFieldObject(*this); }

AccessibleObject* Memo::newAccessible() { return newTextAreaObject(*this); }

LRESULT Memo::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE) {
        LRESULT wants = Edit::handleMessage(message, wParam, lParam);
        const MSG* key = reinterpret_cast<const MSG*>(lParam);
        // The memo gives up its claim on Tab only for a Tab key-down. Form::preTranslate then sees
        // the cleared bits and moves the focus instead, while every other key keeps what the edit
        // asked for.
        if (key && key->message == WM_KEYDOWN && key->wParam == VK_TAB) wants &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
        return wants;
    }
    return Edit::handleMessage(message, wParam, lParam);
}

} // namespace vantrim::kit
