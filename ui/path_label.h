#pragma once
// A label for a file path that shows the whole path: where one line is too narrow, the path
// wraps after a backslash (inside a name only when the name alone is wider than the line).
// A path longer than kMaxPathLines lines keeps its first and last lines with "..." between.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/kit/accessible_kinds.h"
#include "ui/kit/control.h"

namespace vantrim::ui {

inline constexpr std::size_t kMaxPathLines = 8;

// How many leading characters of a text fit on one line (at least one is always taken).
using LineFit = std::function<std::size_t(std::string_view)>;

// The lines of a path as the label shows them.
std::vector<std::string> wrapPath(const std::string& path, const LineFit& fit, std::size_t maxLines = kMaxPathLines);

class PathLabel : public kit::Control {
public:
    struct Args {
        std::string text;
        kit::Placement place;   // left, top and the width of a line; the height follows the text
        std::optional<kit::Font> font;
        std::optional<COLORREF> colour;
        int slack = 0;   // room right of a line, for text that is drawn wider than it measures
    };
    PathLabel(kit::Panel& parent, const Args& args);

    const std::vector<std::string>& lines() const { return lines_; }
    // The height of one line, at 96 dpi.
    int lineHeight() const { return lineHeight_; }

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void fontChanged() override { fitText(); }
    // Read as one text, the whole path, however it wraps.
    kit::AccessibleObject* newAccessible() override { return kit::newStaticTextObject(*this); }

private:
    void fitText();
    void paint(HDC dc);

    COLORREF colour_;
    int lineWidth_;
    int slack_;
    int lineHeight_ = 0;
    std::vector<std::string> lines_;
};

} // namespace vantrim::ui
