#pragma once
// The look in high contrast: the skin's metrics, fonts and images with every colour replaced
// by the system colour of the same role, as the system's own controls paint then. Text and
// backgrounds take the window's pair (COLOR_WINDOWTEXT on COLOR_WINDOW), buttons the button
// pair (COLOR_BTNTEXT on COLOR_BTNFACE), what is hot, pressed, focused or filled the selection's
// colour (COLOR_HIGHLIGHT), what is unavailable COLOR_GRAYTEXT, the title bar the caption's.
// The layout therefore stays as it is in the skin.
#include <windows.h>

#include "ui/kit/skin.h"

namespace vantrim::kit {

Skin inSystemColours(const Skin& skin);

// What a control that was given a colour of its own shows: that colour, or in high contrast
// the system colour of its role (COLOR_WINDOWTEXT for a text, COLOR_WINDOW for a background).
COLORREF shownColour(COLORREF own, int systemColour);

} // namespace vantrim::kit
