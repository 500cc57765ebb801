/*
 * Splits a file path into lines that fit a measured width, breaking after a backslash where one
 * fits and keeping the first and last lines when there are too many. PathLabel measures the text
 * on a memory DC with its own font, sizes itself to the lines and paints them one below another.
 * fitText runs again whenever the text is set or the font changes.
 */
#include "ui/path_label.h"

#include <algorithm>

#include "ui/kit/panel.h"
#include "ui/kit/system_colour_skin.h"
#include "ui/kit/text_lines.h"

namespace vantrim::ui {
namespace {

constexpr const char* kElided = "...";

// Rounded up, so that scaling back never cuts off the last pixel of a line.
int logical(int pixels, int dpi) { return (pixels * kit::kDesignDpi + dpi - 1) / dpi; }

} // namespace

std::vector<std::string> wrapPath(const std::string& path, const LineFit& fit, std::size_t maxLines) {
    std::vector<std::string> lines;
    std::string_view rest = path;
    while (!rest.empty()) {
        // At least one character is always taken, so the loop ends even when the fit returns 0.
        const std::size_t fits = std::clamp<std::size_t>(fit(rest), 1, rest.size());
        std::size_t take = fits;
        if (fits < rest.size()) {
            // Break after the last backslash that fits, unless that leaves the line empty.
            const std::size_t slash = rest.substr(0, fits).find_last_of('\\');
            // The backslash stays at the line's end: with "C:\Program Files\..." and a fit of 12,
            // the line is "C:\", and with no backslash the break falls inside the name.
            if (slash != std::string_view::npos) take = slash + 1;
        }
        lines.emplace_back(rest.substr(0, take));
        rest.remove_prefix(take);
    }
    // An empty path still gives one empty line, so the label keeps the height of one line.
    if (lines.empty()) lines.emplace_back();
    if (maxLines >= 3 && lines.size() > maxLines) {
        // The drive and the file name matter most: keep both ends.
        const std::size_t head = (maxLines - 1) / 2, tail = maxLines - 1 - head;
        std::vector<std::string> kept(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(head));
        kept.emplace_back(kElided);
        kept.insert(kept.end(), lines.end() - static_cast<std::ptrdiff_t>(tail), lines.end());
        lines = std::move(kept);
    }
    return lines;
}

PathLabel::PathLabel(kit::Panel& parent, const Args& args)
    : Control(parent.form(), &parent, args.place, args.font),
      colour_(args.colour.value_or(GetSysColor(COLOR_WINDOWTEXT))), lineWidth_(args.place.bounds.width),
      slack_(args.slack) {
    createOwn("VantrimPathLabel", 0, WS_CHILD, parentHandle(), args.text);
    attach();
}

void PathLabel::fitText() {
    // Measured on a memory DC: the font carries the dpi.
    const kit::UniqueMemoryDc screen(CreateCompatibleDC(nullptr));
    kit::SelectScope font(screen.get(), fontHandle());
    // lineWidth_ is held at the design dpi, and measuring needs device pixels.
    const int width = kit::scale(lineWidth_, dpi());
    lines_ = wrapPath(text(), [&](std::string_view rest) {
        INT fits = 0;
        SIZE size{};
        GetTextExtentExPointA(screen.get(), rest.data(), static_cast<int>(rest.size()), width, &fits, nullptr, &size);
        return static_cast<std::size_t>(std::max(fits, 0));
    });
    TEXTMETRICA metrics{};
    GetTextMetricsA(screen.get(), &metrics);
    lineHeight_ = logical(metrics.tmHeight, dpi());
    // The height is in design units, rounded up per line, so the painted lines, which advance by
    // the device tmHeight, fit inside it.
    setBounds({left(), top(), lineWidth_ + slack_, lineHeight_ * static_cast<int>(lines_.size())});
    InvalidateRect(handle(), nullptr, FALSE);
}

void PathLabel::paint(HDC dc) {
    paintBackdrop(dc);
    kit::SelectScope font(dc, fontHandle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kit::shownColour(colour_, COLOR_WINDOWTEXT));
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    int y = 0;
    for (const std::string& line : lines_) {
        // Each character where the line was measured to fit.
        kit::drawLine(dc, 0, y, kit::measureLine(dc, line));
        y += metrics.tmHeight;
    }
}

LRESULT PathLabel::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto result = kit::paintMessage(handle(), message, wParam, [this](HDC dc) { paint(dc); }))
        return *result;
    switch (message) {
    case WM_SETTEXT: {
        // The base handler stores the new text first, so fitText wraps the text that was just set.
        const LRESULT result = Control::handleMessage(message, wParam, lParam);
        fitText();
        return result;
    }
    case WM_GETDLGCODE:
        // Dialog navigation treats the label as static text, which takes no keyboard focus.
        return DLGC_STATIC;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(fontHandle());
    }
    return Control::handleMessage(message, wParam, lParam);
}

} // namespace vantrim::ui
