// The header banner: the full-size picture and its copy at the window's real size.
#include <gtest/gtest.h>

#include "ui/header_banner.h"
#include "ui/kit/application.h"
#include "ui/kit/form.h"

namespace vantrim::ui {
namespace {

constexpr COLORREF kBlue = RGB(30, 51, 80);   // navy
constexpr COLORREF kWhite = RGB(255, 255, 255);

TEST(HeaderBanner, IsABlueFieldCrossedByAWhiteStripeThatSweepsUpIntoAWhiteFieldOnTheRight) {
    const Image banner = drawHeaderBanner();
    ASSERT_EQ(banner.width, 2019);
    ASSERT_EQ(banner.height, 135);
    ASSERT_EQ(banner.pixels.size(), 2019u * 135u * 3u) << "24 bits per pixel";
    struct Point {
        const char* where;
        int x, y;
        COLORREF colour;
    };
    const Point points[] = {
        {"top left", 0, 0, kBlue},          {"above the stripe", 600, 98, kBlue},
        {"stripe's first row", 600, 99, kWhite}, {"stripe's last row", 600, 123, kWhite},
        {"below the stripe", 600, 124, kBlue},   {"bottom left", 0, 134, kBlue},
        {"top, before the sweep", 1200, 0, kBlue}, {"top of the white field", 2010, 2, kWhite},
        {"white field's lower edge", 2010, 123, kWhite}, {"below the white field", 2010, 124, kBlue},
        {"bottom right", 2018, 134, kBlue},
    };
    for (const Point& p : points) EXPECT_EQ(banner.at(p.x, p.y), p.colour) << p.where;
    // The stripe's upper edge rises from left to right across the sweep and never falls.
    int previousTop = 99;
    for (int x = 1200; x < 2019; x += 20) {
        int top = 0;
        while (top < 124 && banner.at(x, top) == kBlue) ++top;
        EXPECT_LE(top, previousTop) << "column " << x;
        previousTop = top;
    }
    EXPECT_EQ(previousTop, 0);
    // The logo: something neither blue nor white in the white field.
    int logoPixels = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 1540; x < 2019; ++x) logoPixels += banner.at(x, y) != kWhite;
    EXPECT_GT(logoPixels, 2000);
}

TEST(HeaderBanner, ScalingDownAveragesTheAreaEachPixelCovers) {
    // Two columns of black and white become one grey pixel; a flat colour stays exactly that.
    Image stripes{4, 2, {0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255}};
    const Image half = scaleDown(stripes, 2, 1);
    EXPECT_EQ(half.at(0, 0), RGB(128, 128, 128));
    EXPECT_EQ(half.at(1, 0), RGB(128, 128, 128));

    const Image banner = drawHeaderBanner();
    const Image shown = scaleDown(banner, 803, 53);
    EXPECT_EQ(shown.at(10, 10), kBlue);
    EXPECT_EQ(shown.at(10, 52), kBlue);
    EXPECT_EQ(shown.at(10, 44), kWhite) << "row 44 of 53 lies within rows 99 to 123 of 135";
}

TEST(HeaderBanner, IsDrawnAtTheControlsRealSizeForEachDpiWhenFirstPainted) {
    kit::Application application;
    kit::Form form({.clientWidth = 803, .clientHeight = 60});
    HeaderBanner banner(form.body(), {.bounds = {0, 0, 803, 53}});
    for (const int dpi : {96, 144, 192}) {
        RECT suggested{0, 0, 2000, 200};
        SendMessageA(form.handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        if (dpi == 96) {
            EXPECT_EQ(banner.bitmap(), nullptr) << "made when first painted";
        }
        // Painted as a transparent label above it paints its backdrop.
        const HDC screen = GetDC(nullptr);
        const HDC dc = CreateCompatibleDC(screen);
        SendMessageA(banner.handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        BITMAP bitmap{};
        ASSERT_TRUE(GetObjectA(banner.bitmap(), sizeof bitmap, &bitmap));
        EXPECT_EQ(bitmap.bmWidth, MulDiv(803, dpi, 96)) << dpi;
        EXPECT_EQ(bitmap.bmHeight, MulDiv(53, dpi, 96)) << dpi;
    }
}

} // namespace
} // namespace vantrim::ui
