/*
 * Panels are child windows that fill themselves with one colour and lay out their children;
 * pictures paint a bitmap, copied or halftone-stretched to their size. A panel without its own
 * colour takes its parent's, and the form's body takes the form's colour through shownColour with
 * COLOR_WINDOW. Each resize of a panel re-runs the layout. Both kinds answer WM_PRINTCLIENT by
 * painting into the context they are handed.
 */
#include "ui/kit/panel.h"

#include "ui/kit/accessible_kinds.h"
#include "ui/kit/form.h"
#include "ui/kit/system_colour_skin.h"

namespace vantrim::kit {

Panel::Panel(Panel& parent, const Args& args)
    : Control(parent.form(), &parent, args.place, std::nullopt), colour_(args.colour) {
    create();
}

Panel::Panel(Form& form, const Args& args) : Control(form, nullptr, args.place, std::nullopt), colour_(args.colour) {
    create();
}

void Panel::create() {
    createOwn("VantrimPanel", WS_EX_CONTROLPARENT, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, parentHandle());
    attach();
}

COLORREF Panel::colour() const {
    if (colour_) return *colour_;
    // The lookup walks up the parent chain at each call, so a later setColour on an ancestor shows
    // in every child that has no colour of its own.
    return parent() ? parent()->colour() : shownColour(form().colour(), COLOR_WINDOW);
}

void Panel::setColour(COLORREF colour) {
    colour_ = colour;
    InvalidateRect(handle(), nullptr, TRUE);
}

// Bottom-aligned children are stacked upward in children_ order, and each client-aligned child
// gets the whole area above them. For example, height 300 with bottom children of 40 and 30: the
// first goes at y 260, the second at 230, and a client child gets 0 to 230. Children with other
// alignments are not moved.
void Panel::arrange() {
    int bottom = height();
    for (Control* child : children_) {
        if (child->align() != Align::Bottom) continue;
        bottom -= child->height();
        child->setBounds({0, bottom, width(), child->height()});
    }
    for (Control* child : children_)
        if (child->align() == Align::Client) child->setBounds({0, 0, width(), bottom});
}

AccessibleObject* Panel::newAccessible() { return newPanelObject(*this); }

LRESULT Panel::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // WM_PAINT fills the whole dirty area itself, so the background is never erased first.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PaintScope paint(handle());
        fillRect(paint.dc(), paint.area(), colour());
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT all;
        GetClientRect(handle(), &all);
        fillRect(reinterpret_cast<HDC>(wParam), all, colour());
        return 0;
    }
    case WM_SIZE:
        arrange();
        break;
    }
    return Control::handleMessage(message, wParam, lParam);
}

Picture::Picture(Panel& parent, const Args& args) : Control(parent.form(), &parent, args.place, std::nullopt) {
    createOwn("VantrimPicture", 0, WS_CHILD | WS_CLIPSIBLINGS, parentHandle());
    attach();
}

AccessibleObject* Picture::newAccessible() { return newGraphicObject(*this); }

void Picture::setBitmap(UniqueBitmap bitmap) {
    bitmap_ = std::move(bitmap);
    InvalidateRect(handle(), nullptr, FALSE);
}

void Picture::paint(HDC dc) {
    RECT all;
    GetClientRect(handle(), &all);
    BITMAP info{};
    // With no bitmap, or a handle GetObjectA cannot describe, the control's backdrop is painted
    // instead.
    if (!bitmap_ || !GetObjectA(bitmap_.get(), sizeof info, &info)) return paintBackdrop(dc);
    UniqueMemoryDc source(CreateCompatibleDC(dc));
    SelectScope selected(source.get(), bitmap_.get());
    if (info.bmWidth == all.right && info.bmHeight == all.bottom) {
        // Already made for this size (the header banner is): a plain copy.
        BitBlt(dc, 0, 0, all.right, all.bottom, source.get(), 0, 0, SRCCOPY);
        return;
    }
    // Halftone keeps a picture that is scaled down smooth instead of dropping rows.
    SetStretchBltMode(dc, HALFTONE);
    // After HALFTONE is chosen, the brush origin has to be set again, because the system leaves it
    // out of line.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, 0, 0, all.right, all.bottom, source.get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
}

LRESULT Picture::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PaintScope scope(handle());
        DoubleBuffer buffer(scope.dc(), scope.area());
        paint(buffer.dc());
        return 0;
    }
    case WM_PRINTCLIENT:
        // This path paints straight into the caller's context, without the buffer that WM_PAINT
        // uses.
        paint(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    return Control::handleMessage(message, wParam, lParam);
}

} // namespace vantrim::kit
