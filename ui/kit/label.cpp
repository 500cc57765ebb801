#include "ui/kit/label.h"

#include "ui/kit/panel.h"
#include "ui/kit/system_colour_skin.h"

namespace vantrim::kit {
namespace {

constexpr int kOverhang = 2;

} // namespace

Label::Label(Panel& parent, const Args& args)
    : Control(parent.form(), &parent, args.place, args.font),
      colour_(args.colour.value_or(GetSysColor(COLOR_WINDOWTEXT))), autoSize_(args.autoSize),
      alignment_(args.alignment), wrapWidth_(args.wrapWidth), onPicture_(args.onPicture) {
    createOwn("VantrimLabel", 0, WS_CHILD, parentHandle(), args.text);
    attach();
}

void Label::setColour(COLORREF colour) {
    if (colour == colour_) return;
    colour_ = colour;
    InvalidateRect(handle(), nullptr, FALSE);
}

UINT Label::format() const {
    UINT format = DT_NOPREFIX | (alignment_ == Alignment::Centre ? DT_CENTER : DT_LEFT);
    return format | (wrapWidth_ > 0 ? DT_WORDBREAK : DT_SINGLELINE);
}

void Label::fontChanged() { fitText(); }

void Label::fitText() {
    if (!autoSize_) return;
    // Measured on a memory DC: the font carries the dpi, and a window's DC would cost a trip
    // to the window manager for every label of a form.
    const UniqueMemoryDc screen(CreateCompatibleDC(nullptr));
    SelectScope font(screen.get(), fontHandle());
    const std::string text = this->text();
    RECT area{0, 0, wrapWidth_ > 0 ? scale(wrapWidth_, dpi()) : 0, 0};
    DrawTextA(screen.get(), text.empty() ? " " : text.c_str(), -1, &area, format() | DT_CALCRECT);
    // Rounded up, so that scaling back never cuts off the last pixel of the text; and a
    // little room, since a glyph may reach past its advance width (seen with Tahoma's "?").
    const auto logical = [&](int pixels) { return (pixels * kDesignDpi + dpi() - 1) / dpi(); };
    const int width = text.empty() ? 0 : logical(area.right) + kOverhang;
    setBounds({left(), top(), width, logical(area.bottom)});
}

void Label::paint(HDC dc) {
    paintBackdrop(dc);
    RECT all;
    GetClientRect(handle(), &all);
    SelectScope font(dc, fontHandle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, onPicture_ ? colour_ : shownColour(colour_, COLOR_WINDOWTEXT));
    const std::string text = this->text();
    DrawTextA(dc, text.c_str(), -1, &all, format());
}

LRESULT Label::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto result = paintMessage(handle(), message, wParam, [this](HDC dc) { paint(dc); })) return *result;
    switch (message) {
    case WM_SETTEXT: {
        const LRESULT result = Control::handleMessage(message, wParam, lParam);
        fitText();
        InvalidateRect(handle(), nullptr, FALSE);
        return result;
    }
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(fontHandle());
    }
    return Control::handleMessage(message, wParam, lParam);
}

} // namespace vantrim::kit
