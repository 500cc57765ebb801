/*
 * Lays out text using widths from one GetTextExtentExPointA call per string, which yields the
 * cumulative width after each character. measureLine turns these into per-character advances, and
 * drawLine hands the same advances to ExtTextOutA, so drawing matches the measurement. layOutLines
 * splits the text at line breaks, wrapParagraph breaks each paragraph to the width, and
 * withEllipsis shortens a line by summing its advances.
 */
#include "ui/kit/text_lines.h"

namespace vantrim::kit {
namespace {

constexpr const char* kEllipsis = "...";

// The width of the first 1, 2, ... n characters.
std::vector<INT> extents(HDC dc, std::string_view text) {
    // ends[i] is the width of the first i+1 characters. An empty text returns at once without a
    // call.
    std::vector<INT> ends(text.size());
    if (text.empty()) return ends;
    SIZE size{};
    GetTextExtentExPointA(dc, text.data(), static_cast<int>(text.size()), 0, nullptr, ends.data(), &size);
    return ends;
}

void wrapParagraph(HDC dc, std::string_view paragraph, int width, std::vector<TextLine>& lines) {
    const std::vector<INT> ends = extents(dc, paragraph);
    std::size_t start = 0;
    do {
        // base is the width before `start`, so ends[end] - base is the width of characters
        // start..end.
        const int base = start > 0 ? ends[start - 1] : 0;
        std::size_t end = start;
        while (end < paragraph.size() && ends[end] - base <= width) ++end;
        if (end == paragraph.size()) {
            lines.push_back(measureLine(dc, paragraph.substr(start)));
            return;
        }
        // Break at the last blank that fits (one just past the line's end included).
        std::size_t cut = paragraph.substr(0, end + 1).find_last_of(' ');
        std::size_t next;
        if (cut != std::string_view::npos && cut > start) {
            // next skips the run of blanks, and cut backs off over blanks, so neither line carries
            // them.
            next = cut;
            while (next < paragraph.size() && paragraph[next] == ' ') ++next;
            while (cut > start && paragraph[cut - 1] == ' ') --cut;
        } else {
            // With no usable blank, the break falls inside the word. start + 1 keeps at least one
            // character per line even when a single character is wider than `width`, so the loop
            // always advances.
            cut = next = std::max(end, start + 1);
        }
        lines.push_back(measureLine(dc, paragraph.substr(start, cut - start)));
        start = next;
    } while (start < paragraph.size());
}

} // namespace

TextLine measureLine(HDC dc, std::string_view text) {
    TextLine line{std::string(text), {}, 0};
    const std::vector<INT> ends = extents(dc, text);
    line.advances.resize(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) line.advances[i] = ends[i] - (i > 0 ? ends[i - 1] : 0);
    line.width = ends.empty() ? 0 : ends.back();
    return line;
}

std::vector<TextLine> layOutLines(HDC dc, std::string_view text, int width) {
    std::vector<TextLine> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find_first_of("\r\n", start);
        const std::string_view paragraph = text.substr(start, end == std::string_view::npos ? end : end - start);
        // A zero width or an empty paragraph gives one unwrapped line; an empty paragraph still
        // yields an empty line, so blank lines keep their place.
        if (width > 0 && !paragraph.empty())
            wrapParagraph(dc, paragraph, width, lines);
        else
            lines.push_back(measureLine(dc, paragraph));
        if (end == std::string_view::npos) break;
        start = end + 1;
        // A CR LF or LF CR pair is one break.
        if (start < text.size() && (text[start] == '\r' || text[start] == '\n') && text[start] != text[end]) ++start;
    }
    return lines;
}

TextLine withEllipsis(HDC dc, const TextLine& line, int width) {
    if (line.width <= width) return line;
    // room can be negative when `width` is narrower than the ellipsis; then no character is kept
    // and the line is "..." alone.
    const int room = width - measureLine(dc, kEllipsis).width;
    std::size_t keep = 0;
    for (int used = 0; keep < line.advances.size() && used + line.advances[keep] <= room; ++keep)
        used += line.advances[keep];
    std::string kept = line.text.substr(0, keep);
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    return measureLine(dc, kept + kEllipsis);
}

void drawLine(HDC dc, int x, int y, const TextLine& line) {
    // An empty line draws nothing.
    if (line.text.empty()) return;
    ExtTextOutA(dc, x, y, 0, nullptr, line.text.data(), static_cast<UINT>(line.text.size()), line.advances.data());
}

} // namespace vantrim::kit
