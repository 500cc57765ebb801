#pragma once
// The skin: the one look of every window of the program, read from a text of our own format
// (named colours, metrics and images per visual element). An image is a small vector
// drawing (round strokes in a square box), so it stays sharp at every dpi.
//
// The format, line by line ('#' starts a comment):
//   orvik-skin 1                      first line
//   [section]                         one of the sections below, each once
//   name = value                      every setting of the section, each once
// Values: a colour "#RRGGBB" or "@name" of one defined in [colours]; a whole number; a
// font face; an image "SIZE STROKE : x,y x,y ... / x,y ..." (strokes separated by "/").
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace vantrim::kit {

struct SkinImage {
    struct Point {
        double x, y;
    };
    double size = 0;     // the box the points lie in
    double stroke = 0;   // line width, in the same units
    std::vector<std::vector<Point>> strokes;
};

// The colours of one state of a box-like element.
struct SkinState {
    COLORREF face = 0, border = 0, text = 0;
};

struct Skin {
    std::string displayName;
    struct Frame {
        int borderWidth = 0, captionHeight = 0;
        std::string titleFont;
        int titleFontHeight = 0;
        COLORREF border = 0, borderInactive = 0, caption = 0, captionInactive = 0, title = 0, titleInactive = 0;
    } frame;
    struct CaptionButtons {
        int width = 0, glyphSize = 0;
        COLORREF glyph = 0, glyphInactive = 0, hot = 0, pressed = 0, closeHot = 0, closePressed = 0,
                 closeGlyphHot = 0;
        SkinImage minimiseImage, closeImage;
    } captionButtons;
    struct Button {
        int radius = 0;
        SkinState normal, hot, pressed, disabled;
        COLORREF focusRing = 0, defaultBorder = 0;
    } button;
    struct CheckBox {
        int boxSize = 0;
        SkinState normal, hot, pressed, disabled;
        COLORREF checkedFace = 0, checkedBorder = 0, mark = 0;
        SkinImage checkImage;
    } checkBox;
    struct ProgressBar {
        COLORREF track = 0, border = 0, fill = 0, fillEnd = 0;
    } progressBar;
    struct Edit {
        COLORREF border = 0, hotBorder = 0, focusBorder = 0;
    } edit;
    struct MessageBox {
        std::string font;
        int fontHeight = 0;
        COLORREF background = 0, text = 0, footer = 0, footerLine = 0;
    } messageBox;
    struct QuestionIcon {
        int size = 0;
        COLORREF disc = 0, mark = 0;
    } questionIcon;
};

// Throws vantrim::Error naming the line and the fault when the text is not a whole skin.
Skin parseSkin(std::string_view text);

} // namespace vantrim::kit
