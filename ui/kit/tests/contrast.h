#pragma once
// The contrast ratio of two colours by the formula of the Web Content Accessibility Guidelines
// 2: (L1 + 0.05) / (L2 + 0.05) of the lighter's and the darker's relative luminance. Text
// under 18 points (24 pixels at 96 dpi) needs 4.5:1, larger text and graphics 3:1.
#include <windows.h>

#include <algorithm>
#include <cmath>

namespace vantrim::kit::testing {

inline double relativeLuminance(COLORREF colour) {
    const auto linear = [](int component) {
        const double c = component / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(GetRValue(colour)) + 0.7152 * linear(GetGValue(colour)) +
           0.0722 * linear(GetBValue(colour));
}

inline double contrastRatio(COLORREF a, COLORREF b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The least ratio for text of this height in pixels at 96 dpi.
inline double requiredRatio(int pixels) { return pixels >= 24 ? 3.0 : 4.5; }

} // namespace vantrim::kit::testing
