// The skin: the program's own skin reads as a whole, and every kind of fault in a skin text
// is named.
#include <gtest/gtest.h>

#include "formats/error.h"
#include "ui/kit/skin.h"
#include "ui/kit/skin_registry.h"

namespace vantrim::kit {
namespace {

// Keeps the text before the first occurrence of `marker`; when the marker is absent, find gives
// npos and substr returns the whole text. Cutting the program's skin at "[button]" loses that
// section and every one after it.
std::string cutAt(const std::string& text, const std::string& marker) { return text.substr(0, text.find(marker)); }

// Erases from the first match through the next newline. When the match starts its line, as a
// setting name does, this removes the whole line. A text without the match comes back unchanged.
std::string without(std::string text, const std::string& line) {
    const size_t at = text.find(line);
    return at == std::string::npos ? text : text.erase(at, text.find('\n', at) - at + 1);
}

// Gives the message of the Error that parseSkin throws. A text that parses returns "(no error)",
// so it fails the comparison as a plain mismatch instead of ending the test.
std::string parseError(const std::string& text) {
    try {
        parseSkin(text);
    } catch (const Error& error) {
        return error.message();
    }
    return "(no error)";
}

// Checks that the program's own skin parses. The close image is checked by shape only: it has two
// strokes, and the first stroke has two points.
TEST(Skin, TheProgramsSkinReadsWithItsDisplayNameAndTheBannerBlue) {
    const Skin skin = parseSkin(dataResource("ORVIKSKIN"));
    EXPECT_EQ(skin.displayName, "Orvik Skin");
    EXPECT_EQ(skin.frame.caption, RGB(157, 180, 211));
    EXPECT_GT(skin.frame.captionHeight, 0);
    ASSERT_EQ(skin.captionButtons.closeImage.strokes.size(), 2u);
    EXPECT_EQ(skin.captionButtons.closeImage.strokes[0].size(), 2u);
}

// Unregisters first, so the test starts from the base look whatever ran before it. It unregisters
// again at the end for the tests that follow.
TEST(Skin, TheBaseLookIsInForceUntilASkinIsRegistered) {
    unregisterSkin();
    EXPECT_EQ(currentSkinName(), "");
    // Compared by address: with no skin registered, currentSkin() is the very object that
    // baseLook() returns.
    EXPECT_EQ(&currentSkin(), &baseLook());
    registerSkin("OrvikSkin", parseSkin(dataResource("ORVIKSKIN")));
    EXPECT_EQ(currentSkinName(), "OrvikSkin");
    EXPECT_EQ(currentSkin().displayName, "Orvik Skin");
    unregisterSkin();
}

TEST(Skin, EveryFaultIsNamedWithItsLine) {
    const std::string good = dataResource("ORVIKSKIN");
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    // The last two texts are built from the program's own skin, so exactly one setting, or
    // everything from [button] on, is lost while the rest stays valid.
    const Case cases[] = {
        {"empty", "", "Skin line 1: expected \"orvik-skin 1\""},
        {"other version", "orvik-skin 2\n", "Skin line 1: expected \"orvik-skin 1\""},
        {"unknown section", "orvik-skin 1\n[sky]\n", "Skin line 2: unknown section [sky]"},
        {"section twice", "orvik-skin 1\n[frame]\n[frame]\n", "Skin line 3: section [frame] appears twice"},
        {"outside a section", "orvik-skin 1\ncaption = #FFFFFF\n", "Skin line 2: setting \"caption\" outside a section"},
        {"no equals sign", "orvik-skin 1\n[frame]\ncaption #FFFFFF\n", "Skin line 3: expected name = value"},
        {"unknown setting", "orvik-skin 1\n[frame]\nshadow = 2\n", "Skin line 3: unknown setting \"shadow\" in [frame]"},
        {"set twice", "orvik-skin 1\n[frame]\nborder-width = 1\nborder-width = 2\n",
         "Skin line 4: \"border-width\" is set twice in [frame]"},
        {"short colour", "orvik-skin 1\n[frame]\ncaption = #9DB4D\n",
         "Skin line 3: \"#9DB4D\" is not a colour (#RRGGBB)"},
        {"unnamed colour", "orvik-skin 1\n[frame]\ncaption = @sky\n", "Skin line 3: no colour is named \"sky\""},
        {"number out of range", "orvik-skin 1\n[frame]\ncaption-height = 300\n",
         "Skin line 3: \"300\" is not a whole number from 16 to 64"},
        {"negative number", "orvik-skin 1\n[frame]\nborder-width = -1\n",
         "Skin line 3: \"-1\" is not a whole number from 0 to 8"},
        {"image without points", "orvik-skin 1\n[caption-buttons]\nclose-image = 10 1\n",
         "Skin line 3: an image needs \"SIZE STROKE : points\""},
        {"point outside the image", "orvik-skin 1\n[caption-buttons]\nclose-image = 10 1 : 0,0 11,11\n",
         "Skin line 3: point \"11,11\" lies outside the image"},
        {"point not a pair", "orvik-skin 1\n[caption-buttons]\nclose-image = 10 1 : 0,0 5\n",
         "Skin line 3: \"5\" is not a point x,y"},
        {"setting left out", without(good, "close-image"), "Skin: [caption-buttons] close-image is missing"},
        {"cut short", cutAt(good, "[button]"), "Skin: [button] radius is missing"},
    };
    // The case name is streamed into a failure, so a mismatch says which text caused it.
    for (const Case& c : cases) EXPECT_EQ(parseError(c.text), c.message) << c.name;
}

} // namespace
} // namespace vantrim::kit
