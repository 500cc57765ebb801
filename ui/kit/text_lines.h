#pragma once
// Text laid out and drawn with one and the same measure. A line is broken by the widths that
// GetTextExtentExPoint gives on the DC, and drawn with each character placed at exactly those
// widths (ExtTextOut with its own advances): some systems render a font's letters a few pixels
// wider than they measure them, and a line drawn by DrawText alone then runs past the room
// that was measured for it, its last letter cut off.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace vantrim::kit {

struct TextLine {
    std::string text;
    std::vector<INT> advances;   // per character, in pixels
    int width = 0;
};

TextLine measureLine(HDC dc, std::string_view text);

// The lines of a text in the DC's font, none wider than `width` pixels (0: no wrapping). A line
// ends at a line break (CR, LF, or a CR LF or LF CR pair); a line too wide breaks after its last
// blank that fits, or inside a word that alone is wider than a line. Blanks where a line wraps
// are not drawn.
std::vector<TextLine> layOutLines(HDC dc, std::string_view text, int width);

// The line cut to fit `width` pixels with "..." at its end; the line itself when it fits.
TextLine withEllipsis(HDC dc, const TextLine& line, int width);

// Draws the line with its top left corner at (x, y), each character at its measured place.
void drawLine(HDC dc, int x, int y, const TextLine& line);

} // namespace vantrim::kit
