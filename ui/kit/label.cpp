#include "ui/kit/label.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/kit/accessible_kinds.h"
#include "ui/kit/panel.h"
#include "ui/kit/system_colour_skin.h"
#include "ui/kit/text_lines.h"

namespace vantrim::kit {
namespace {

constexpr int kOverhang = 2;

} // namespace

Label::Label(Panel& parent, const Args& args)
    : Control(parent.form(), &parent, args.place, args.font),
      colour_(args.colour.value_or(GetSysColor(COLOR_WINDOWTEXT))), autoSize_(args.autoSize),
      alignment_(args.alignment), wrapWidth_(args.wrapWidth),
      keepClearRight_(args.keepClearRight), onPicture_(args.onPicture) {
    createOwn("VantrimLabel", 0, WS_CHILD, parentHandle(), args.text);
    attach();
}

void Label::setColour(COLORREF colour) {
    if (colour == colour_) return;
    colour_ = colour;
    InvalidateRect(handle(), nullptr, FALSE);
}

int Label::wrapAt() const { return wrapWidth_ > 0 ? scale(wrapWidth_, dpi()) : 0; }

void Label::fontChanged() { fitText(); }

void Label::fitText() {
    if (!autoSize_) return;
    // Measured on a memory DC: the font carries the dpi, and a window's DC would cost a trip
    // to the window manager for every label of a form.
    const UniqueMemoryDc screen(CreateCompatibleDC(nullptr));
    SelectScope font(screen.get(), fontHandle());
    const std::string text = this->text();
    int widest = 0;
    const auto lines = wrapAt() > 0 ? layOutLines(screen.get(), text, wrapAt()) : std::vector{measureLine(screen.get(), text)};
    for (const TextLine& line : lines) widest = std::max(widest, line.width);
    TEXTMETRICA metrics{};
    GetTextMetricsA(screen.get(), &metrics);
    // Rounded up, so that scaling back never cuts off the last pixel of the text; and a
    // little room, since a glyph may reach past its advance width (seen with Tahoma's "?").
    const auto logical = [&](int pixels) { return (pixels * kDesignDpi + dpi() - 1) / dpi(); };
    const int width = text.empty() ? 0 : logical(widest) + kOverhang;
    setBounds({left(), top(), width, logical(metrics.tmHeight * static_cast<int>(lines.size()))});
}

void Label::paint(HDC dc) {
    paintBackdrop(dc);
    RECT all;
    GetClientRect(handle(), &all);
    SelectScope font(dc, fontHandle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, onPicture_ ? colour_ : shownColour(colour_, COLOR_WINDOWTEXT));
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    const std::string text = this->text();
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // The lines as they were measured: wrapped at the same width, in the same font.
    const auto lines = wrapAt() > 0 ? layOutLines(dc, text, wrapAt()) : std::vector{measureLine(dc, text)};
    // A fixed-size label keeps its text inside (and out of the room kept clear at its right).
    const int width = all.right;
    const int room = autoSize_ ? width : width - scale(keepClearRight_, dpi());
    int y = 0;
    for (const TextLine& measured : lines) {
        const TextLine line = autoSize_ ? measured : withEllipsis(dc, measured, room);
        int x = 0;
        // Centred where it fits, kept left of the room kept clear; a shortened line starts at the
        // left.
        if (alignment_ == Alignment::Centre && line.text == measured.text)
            x = std::max(0, std::min((width - line.width) / 2, room - line.width));
        drawLine(dc, x, y, line);
        y += metrics.tmHeight;
    }
}

AccessibleObject* Label::newAccessible() { return newStaticTextObject(*this); }

LRESULT Label::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Told as it shows, so never more often than the window is painted (the status line
    // changes at the display's pace, not at every step of an install).
    if (message == WM_PAINT && std::exchange(textUnannounced_, false)) announce(EVENT_OBJECT_NAMECHANGE, handle());
    if (const auto result = paintMessage(handle(), message, wParam, [this](HDC dc) { paint(dc); })) return *result;
    switch (message) {
    case WM_SETTEXT: {
        const std::string before = text();
        const LRESULT result = Control::handleMessage(message, wParam, lParam);
        if (text() != before) textUnannounced_ = true;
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
