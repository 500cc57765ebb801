#pragma once
// The glow of the ship name and of "Progress ...": a level that sweeps 50, 55, ... 255 and back
// by 5 every tick, shown as a grey within a range chosen for what lies behind each text, so
// that the text keeps a contrast of at least 4.5:1 at every level (the least for text of its
// size to be read by a person with low vision).
#include <windows.h>

#include <cstdint>

namespace vantrim::ui {

inline constexpr std::uint8_t kGlowDarkest = 50;
inline constexpr std::uint8_t kGlowBrightest = 255;
inline constexpr std::uint8_t kGlowStep = 5;

// The greys that the levels from kGlowDarkest to kGlowBrightest are spread over, in order.
struct GlowRange {
    std::uint8_t first, last;
};

// The ship name on the banner's navy: from a light grey up to white.
inline constexpr GlowRange kShipNameGlow{155, 255};
// "Progress ..." on the white panel: from black up to a mid grey.
inline constexpr GlowRange kProgressGlow{0, 115};

constexpr COLORREF glowColour(std::uint8_t level, GlowRange range) {
    const int span = kGlowBrightest - kGlowDarkest;
    const int from = level < kGlowDarkest ? 0 : level - kGlowDarkest;
    const int grey = range.first + ((range.last - range.first) * from + span / 2) / span;
    return RGB(grey, grey, grey);
}

} // namespace vantrim::ui
