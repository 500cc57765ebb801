#include "ui/kit/skin_painter.h"

#include "ui/kit/dpi.h"
#include "ui/kit/gdi.h"
#include "ui/kit/skin_registry.h"
#include "ui/kit/smooth_drawing.h"
#include "ui/kit/system_look.h"

namespace vantrim::kit {
namespace {

constexpr int kFocusGap = 3;   // between a button's edge and its text
constexpr int kRingGap = 1;    // between a button's border and its focus ring, or a box and its ring

RECT inset(const RECT& r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// At least one pixel, so thin lines never vanish.
int thin(int value, int dpi) { return std::max(1, scale(value, dpi)); }

// A control's own text colour, unless it is unavailable or high contrast asks for the system's.
COLORREF textOf(const SkinState& colours, std::optional<COLORREF> own, const ControlState& state) {
    return state.disabled || highContrast() ? colours.text : own.value_or(colours.text);
}

// A ring of the given width along the inside of the rectangle, its corners rounded.
void ring(HDC dc, const RECT& rect, int radius, int width, COLORREF colour, COLORREF inside) {
    fillRoundRect(dc, rect, radius, colour);
    fillRoundRect(dc, inset(rect, width), std::max(0, radius - width / 2), inside);
}

const SkinState& pick(const SkinState& normal, const SkinState& hot, const SkinState& pressed,
                      const SkinState& disabled, const ControlState& state) {
    if (state.disabled) return disabled;
    if (state.pressed) return pressed;
    if (state.hot) return hot;
    return normal;
}

void drawText(HDC dc, RECT rect, const std::string& text, HFONT font, COLORREF colour, UINT format,
              bool showAccelerators) {
    SelectScope selected(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              format | (showAccelerators ? 0u : static_cast<UINT>(DT_HIDEPREFIX)));
}

} // namespace

void paintButton(HDC dc, const RECT& rect, const std::string& text, HFONT font,
                 std::optional<COLORREF> textColour, const ControlState& state, bool isDefault, int dpi) {
    const Skin::Button& look = currentSkin().button;
    const SkinState& colours = pick(look.normal, look.hot, look.pressed, look.disabled, state);
    const int radius = scale(look.radius, dpi);
    const int line = thin(1, dpi);
    const bool showsFocus = state.focused && state.showFocus && !state.disabled;
    COLORREF border = colours.border;
    if (!state.disabled && !state.pressed && (isDefault || showsFocus))
        border = state.focused ? look.focusRing : look.defaultBorder;
    // A default or focused button has a border twice as strong.
    const bool strong = !state.disabled && (isDefault || showsFocus);
    const int width = strong ? 2 * line : line;
    ring(dc, rect, radius, width, border, colours.face);
    // The focus cue: a second ring inside the border, so the focused button stands out from
    // the default one, whose border is as strong.
    if (showsFocus) {
        const int gap = width + scale(kRingGap, dpi);
        ring(dc, inset(rect, gap), std::max(0, radius - gap), line, look.focusRing, colours.face);
    }
    RECT textRect = inset(rect, width + scale(kFocusGap, dpi));
    if (state.pressed) OffsetRect(&textRect, 0, line);
    drawText(dc, textRect, text, font, textOf(colours, textColour, state), DT_CENTER | DT_VCENTER | DT_SINGLELINE,
             state.showAccelerators);
}

void paintCheckBox(HDC dc, const RECT& rect, const std::string& text, HFONT font,
                   std::optional<COLORREF> textColour, const ControlState& state, bool checked, int dpi) {
    const Skin::CheckBox& look = currentSkin().checkBox;
    const COLORREF focusColour = currentSkin().button.focusRing;
    const SkinState& colours = pick(look.normal, look.hot, look.pressed, look.disabled, state);
    const int size = scale(look.boxSize, dpi);
    const int top = rect.top + (rect.bottom - rect.top - size) / 2;
    // A box without text stands in the middle of its window, with room for its focus ring
    // all round; with text it stands at the left, and the ring goes round the text.
    const int left = text.empty() ? rect.left + (rect.right - rect.left - size) / 2 : rect.left;
    const RECT box{left, top, left + size, top + size};
    const int line = thin(1, dpi), radius = scale(2, dpi);
    const bool showsFocus = state.focused && state.showFocus && !state.disabled;
    const bool filled = checked && !state.disabled;
    ring(dc, box, radius, line, filled ? look.checkedBorder : colours.border, filled ? look.checkedFace : colours.face);
    if (checked) drawImage(dc, box, look.checkImage, state.disabled ? colours.border : look.mark);
    if (text.empty()) {
        if (showsFocus) {
            RECT around = box;
            InflateRect(&around, line + scale(kRingGap, dpi), line + scale(kRingGap, dpi));
            IntersectRect(&around, &around, &rect);
            frameRect(dc, around, focusColour, line);
        }
        return;
    }
    RECT textRect{box.right + scale(5, dpi), rect.top, rect.right, rect.bottom};
    const COLORREF colour = textOf(state.disabled ? look.disabled : look.normal, textColour, state);
    drawText(dc, textRect, text, font, colour, DT_LEFT | DT_VCENTER | DT_SINGLELINE, state.showAccelerators);
    if (showsFocus) {
        RECT measured = textRect;
        SelectScope selected(dc, font);
        DrawTextA(dc, text.c_str(), -1, &measured, DT_CALCRECT | DT_SINGLELINE);
        const int height = measured.bottom - measured.top;
        measured.top = textRect.top + (textRect.bottom - textRect.top - height) / 2;
        measured.bottom = measured.top + height;
        InflateRect(&measured, line, 0);
        IntersectRect(&measured, &measured, &rect);
        frameRect(dc, measured, focusColour, line);
    }
}

void paintProgressBar(HDC dc, const RECT& rect, int low, int high, int position, int dpi) {
    const Skin::ProgressBar& look = currentSkin().progressBar;
    const int line = thin(1, dpi);
    frameRect(dc, rect, look.border, line);
    const RECT inner = inset(rect, line);
    fillRect(dc, inner, look.track);
    if (high <= low || position <= low) return;
    const long long span = high - low, done = std::min(position, high) - low;
    const int width = static_cast<int>((inner.right - inner.left) * done / span);
    if (width <= 0) return;
    TRIVERTEX ends[2] = {
        {inner.left, inner.top, static_cast<COLOR16>(GetRValue(look.fill) << 8),
         static_cast<COLOR16>(GetGValue(look.fill) << 8), static_cast<COLOR16>(GetBValue(look.fill) << 8), 0},
        {inner.left + width, inner.bottom, static_cast<COLOR16>(GetRValue(look.fillEnd) << 8),
         static_cast<COLOR16>(GetGValue(look.fillEnd) << 8), static_cast<COLOR16>(GetBValue(look.fillEnd) << 8), 0}};
    // The fill runs from the strong blue at the start to the light banner blue at its head.
    GRADIENT_RECT span2{0, 1};
    GdiGradientFill(dc, ends, 2, &span2, 1, GRADIENT_FILL_RECT_H);
}

void paintEditBorder(HDC dc, const RECT& rect, const ControlState& state, int dpi) {
    const Skin::Edit& look = currentSkin().edit;
    const COLORREF colour = state.focused ? look.focusBorder : state.hot ? look.hotBorder : look.border;
    frameRect(dc, rect, colour, 1);
}

int questionIconSize(int dpi) { return scale(currentSkin().questionIcon.size, dpi); }

void paintQuestionIcon(HDC dc, int left, int top, int dpi) {
    const Skin::QuestionIcon& look = currentSkin().questionIcon;
    const int size = questionIconSize(dpi);
    const RECT box{left, top, left + size, top + size};
    fillEllipse(dc, box, look.disc);
    const Font markFont{"Tahoma", look.size * 3 / 4 * kSmoothFactor, true};
    UniqueFont font = createFont(markFont, dpi);
    drawSmooth(dc, box, look.mark, [&](HDC large) {
        RECT area{0, 0, size * kSmoothFactor, size * kSmoothFactor};
        SelectScope selected(large, font.get());
        SetBkMode(large, TRANSPARENT);
        SetTextColor(large, RGB(255, 255, 255));
        DrawTextA(large, "?", 1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    });
}

} // namespace vantrim::kit
