#pragma once
// Windows' "High Contrast Black" scheme for the time of a test or a demonstration: its system
// colours set in this process, and the layer told that high contrast is on. Wine can neither
// turn high contrast on nor ships the scheme, so this is how a test or a screenshot sees the
// program as a person who has it on does. Everything goes back as it was at the end.
#include <windows.h>

#include <array>

#include "ui/kit/skin_registry.h"
#include "ui/kit/system_look.h"

namespace vantrim::ui::testing {

class HighContrastScheme {
public:
    static constexpr std::array kRoles = {COLOR_WINDOW,          COLOR_WINDOWTEXT,      COLOR_BTNFACE,
                                          COLOR_BTNTEXT,         COLOR_HIGHLIGHT,       COLOR_HIGHLIGHTTEXT,
                                          COLOR_GRAYTEXT,        COLOR_ACTIVECAPTION,   COLOR_CAPTIONTEXT,
                                          COLOR_INACTIVECAPTION, COLOR_INACTIVECAPTIONTEXT};
    // In the order of kRoles.
    static constexpr std::array<COLORREF, kRoles.size()> kColours = {
        RGB(0, 0, 0),   RGB(255, 255, 255), RGB(0, 0, 0),   RGB(255, 255, 255), RGB(26, 235, 255), RGB(0, 0, 0),
        RGB(63, 242, 63), RGB(128, 0, 128), RGB(255, 255, 255), RGB(0, 128, 0), RGB(255, 255, 255)};

    HighContrastScheme() {
        for (size_t i = 0; i < kRoles.size(); ++i) before_[i] = GetSysColor(kRoles[i]);
        apply(kColours);
        kit::forceHighContrast(true);
    }
    ~HighContrastScheme() {
        kit::forceHighContrast(std::nullopt);
        apply(before_);
    }
    HighContrastScheme(const HighContrastScheme&) = delete;
    HighContrastScheme& operator=(const HighContrastScheme&) = delete;

private:
    static void apply(const std::array<COLORREF, kRoles.size()>& colours) {
        SetSysColors(static_cast<int>(kRoles.size()), kRoles.data(), colours.data());
        kit::systemColoursChanged();
    }
    std::array<COLORREF, kRoles.size()> before_{};
};

} // namespace vantrim::ui::testing
