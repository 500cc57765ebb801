#pragma once
// Draws the controls in the current skin. Sizes in the skin are pixels at 96 dpi; every
// function is given the dpi of the window it draws.
#include <windows.h>

#include <optional>
#include <string>

namespace vantrim::kit {

struct ControlState {
    bool hot = false, pressed = false, focused = false, disabled = false;
    bool showFocus = true;      // false while the system hides focus cues (mouse users)
    bool showAccelerators = true;
};

void paintButton(HDC dc, const RECT& rect, const std::string& text, HFONT font,
                 std::optional<COLORREF> textColour, const ControlState& state, bool isDefault, int dpi);
void paintCheckBox(HDC dc, const RECT& rect, const std::string& text, HFONT font,
                   std::optional<COLORREF> textColour, const ControlState& state, bool checked, int dpi);
void paintProgressBar(HDC dc, const RECT& rect, int low, int high, int position, int dpi);
// The border of an edit field, drawn over the field's own one-pixel border.
void paintEditBorder(HDC dc, const RECT& rect, const ControlState& state, int dpi);
void paintQuestionIcon(HDC dc, int left, int top, int dpi);
int questionIconSize(int dpi);

} // namespace vantrim::kit
