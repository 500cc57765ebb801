#pragma once
// The header banner above the main window: a 2019 x 135 picture, 24 bits per pixel, drawn by
// code when the window is made. A flat navy field (dark enough for the glowing ship name to
// keep a contrast of 4.5:1 or more at every level, see glow.h), crossed in its lower part (rows 99 to 123)
// by a white stripe that sweeps upwards in a curve near the right end into a white field
// holding the product logo; below the stripe the blue returns.
//
// The control keeps the full-size picture and, for the dpi it is shown at, a copy averaged
// down to its real size in pixels: sharp at every dpi, and cheap to paint every 20 ms while
// the banner slides in. Both are made when the banner is first painted: the main window
// opens with the banner above its visible area, so its first paint does not wait for them.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "ui/kit/panel.h"

namespace vantrim::ui {

inline constexpr int kBannerWidth = 2019;
inline constexpr int kBannerHeight = 135;
inline constexpr COLORREF kBannerBlue = RGB(0x1E, 0x33, 0x50);
inline constexpr int kStripeTop = 99;
inline constexpr int kStripeBottom = 123;   // the last white row of the stripe
// The stripe's upper edge leaves row 99 at this column and sweeps up into the white field.
inline constexpr int kSweepStart = 1280;
// Where text on the banner must end, in pixels at 96 dpi of the banner shown 803 wide: left of
// the sweep, with a little room, so that nothing but the flat field lies behind it.
inline constexpr int kBannerBlueRight = kSweepStart * 803 / kBannerWidth - 9;

// Pixels stored top-down, three bytes each (blue, green, red), rows without padding.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    COLORREF at(int x, int y) const;
};

Image drawHeaderBanner();
// Each pixel of the result is the average of the source area it covers (a box filter).
Image scaleDown(const Image& source, int width, int height);

class HeaderBanner : public kit::Picture {
public:
    HeaderBanner(kit::Panel& parent, const kit::Placement& place);

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Makes the copy for the control's present size, unless it has it already.
    void prepare();

    Image picture_;
    SIZE shownSize_{};
};

} // namespace vantrim::ui
