// Every text colour of the program's skin against the colour behind it: 4.5:1 for text under
// 24 pixels, 3:1 for larger text and the question mark (a graphic).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "contrast.h"
#include "ui/kit/skin.h"
#include "ui/kit/skin_registry.h"

namespace vantrim::kit {
namespace {

using testing::contrastRatio;
using testing::requiredRatio;

constexpr COLORREF kWhite = RGB(255, 255, 255);

struct Pair {
    std::string what;
    COLORREF text, behind;
    int pixels;   // the text's height at 96 dpi
};

std::string hex(COLORREF c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

TEST(SkinContrast, EveryTextColourOfTheSkinIsReadableOnWhatLiesBehindIt) {
    const Skin skin = parseSkin(dataResource("ORVIKSKIN"));
    // Check boxes lie on the main window (white) and on the dialogs (the system's button face).
    const COLORREF dialog = GetSysColor(COLOR_BTNFACE);
    const Skin::Button& b = skin.button;
    const Skin::CheckBox& c = skin.checkBox;
    const std::vector<Pair> pairs = {
        {"title on the caption", skin.frame.title, skin.frame.caption, skin.frame.titleFontHeight},
        {"inactive title on the inactive caption", skin.frame.titleInactive, skin.frame.captionInactive,
         skin.frame.titleFontHeight},
        {"button text", b.normal.text, b.normal.face, 15},
        {"button text under the mouse", b.hot.text, b.hot.face, 15},
        {"pressed button text", b.pressed.text, b.pressed.face, 15},
        {"disabled button text", b.disabled.text, b.disabled.face, 15},
        {"check box text on white", c.normal.text, kWhite, 13},
        {"check box text on a dialog", c.normal.text, dialog, 11},
        {"disabled check box text on white", c.disabled.text, kWhite, 13},
        {"disabled check box text on a dialog", c.disabled.text, dialog, 11},
        {"message text", skin.messageBox.text, skin.messageBox.background, skin.messageBox.fontHeight},
        {"question mark on its disc", skin.questionIcon.mark, skin.questionIcon.disc, skin.questionIcon.size},
    };
    for (const Pair& p : pairs) {
        const double ratio = contrastRatio(p.text, p.behind);
        std::printf("%-42s %s on %s  %5.2f:1\n", p.what.c_str(), hex(p.text).c_str(), hex(p.behind).c_str(), ratio);
        EXPECT_GE(ratio, requiredRatio(p.pixels)) << p.what << ": " << hex(p.text) << " on " << hex(p.behind);
    }
}

TEST(SkinContrast, TheFormulaGivesTheKnownRatios) {
    EXPECT_NEAR(contrastRatio(RGB(0, 0, 0), kWhite), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(kWhite, kWhite), 1.0, 1e-9);
    EXPECT_NEAR(contrastRatio(RGB(0x76, 0x76, 0x76), kWhite), 4.54, 0.01);   // the lightest grey for 4.5:1
    EXPECT_NEAR(contrastRatio(RGB(0, 0, 255), kWhite), 8.59, 0.01);
}

} // namespace
} // namespace vantrim::kit
