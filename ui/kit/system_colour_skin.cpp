/*
 * Makes the high-contrast version of a skin. It copies every metric, font and image and then
 * overwrites each colour with the system colour of its role, read at the moment of the call. The
 * result reflects the system colours of that moment, so the registry rebuilds it after they
 * change. shownColour does the same for a single colour that a control was given, checking high
 * contrast on every call.
 */
#include "ui/kit/system_colour_skin.h"

#include "ui/kit/system_look.h"

namespace vantrim::kit {

Skin inSystemColours(const Skin& skin) {
    const COLORREF window = GetSysColor(COLOR_WINDOW), windowText = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF face = GetSysColor(COLOR_BTNFACE), faceText = GetSysColor(COLOR_BTNTEXT);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    Skin s = skin;

    Skin::Frame& frame = s.frame;
    // The active and inactive frames share one border colour, so only the caption tells whether a
    // window is active.
    frame.border = frame.borderInactive = windowText;
    frame.caption = GetSysColor(COLOR_ACTIVECAPTION);
    frame.captionInactive = GetSysColor(COLOR_INACTIVECAPTION);
    frame.title = GetSysColor(COLOR_CAPTIONTEXT);
    frame.titleInactive = GetSysColor(COLOR_INACTIVECAPTIONTEXT);

    Skin::CaptionButtons& caption = s.captionButtons;
    // The caption glyphs take the title's colours, so they match the title text in both states.
    caption.glyph = frame.title;
    caption.glyphInactive = frame.titleInactive;
    // A hot or pressed caption button takes the selection's pair, its glyph too.
    caption.hot = caption.pressed = caption.closeHot = caption.closePressed = highlight;
    caption.closeGlyphHot = highlightText;

    Skin::Button& button = s.button;
    // Each state is listed as face, border, text.
    button.normal = {face, faceText, faceText};
    button.hot = {face, highlight, faceText};
    // A pressed button is filled with the selection colour, so its text takes the selection's text
    // colour to stay readable.
    button.pressed = {highlight, highlight, highlightText};
    button.disabled = {face, grey, grey};
    button.focusRing = highlight;
    // paintButton uses the focus ring colour for a focused button and this colour otherwise, so a
    // default button that lacks focus keeps a plain text-coloured border.
    button.defaultBorder = faceText;

    Skin::CheckBox& box = s.checkBox;
    box.normal = {window, windowText, windowText};
    box.hot = {window, highlight, windowText};
    box.pressed = {window, highlight, windowText};
    box.disabled = {window, grey, grey};
    box.checkedFace = window;
    box.checkedBorder = box.mark = windowText;

    // Both fill ends are the same colour, so the progress gradient comes out flat.
    s.progressBar = {.track = window, .border = windowText, .fill = highlight, .fillEnd = highlight};
    s.edit = {.border = windowText, .hotBorder = highlight, .focusBorder = highlight};

    Skin::MessageBox& message = s.messageBox;
    message.background = window;
    message.text = windowText;
    message.footer = face;
    message.footerLine = windowText;

    // The question icon inverts the window pair: a text-coloured disc with a mark in the window
    // colour.
    s.questionIcon.disc = windowText;
    s.questionIcon.mark = window;
    return s;
}

COLORREF shownColour(COLORREF own, int systemColour) { return highContrast() ? GetSysColor(systemColour) : own; }

} // namespace vantrim::kit
