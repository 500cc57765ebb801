#pragma once
// Anti-aliased shapes over plain GDI: the shape is drawn four times larger in white on black,
// averaged down to coverage and blended onto the target in one colour. Rounded corners,
// glyphs and the question icon stay smooth at every dpi.
#include <windows.h>

#include <functional>

#include "ui/kit/skin.h"

namespace vantrim::kit {

inline constexpr int kSmoothFactor = 4;

// `draw` paints in white onto a DC whose origin is the box's top left corner and whose
// pixels are kSmoothFactor times smaller than the target's.
void drawSmooth(HDC target, const RECT& box, COLORREF colour, const std::function<void(HDC)>& draw);

void fillRoundRect(HDC target, const RECT& rect, int radius, COLORREF colour);
void fillEllipse(HDC target, const RECT& rect, COLORREF colour);
// A skin image stretched over the box.
void drawImage(HDC target, const RECT& box, const SkinImage& image, COLORREF colour);

} // namespace vantrim::kit
