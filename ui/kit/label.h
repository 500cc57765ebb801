#pragma once
// A label: text on a transparent background (whatever lies beneath shows through), laid out
// and drawn with one measure (text_lines.h).
#include "ui/kit/control.h"

namespace vantrim::kit {

class Panel;

class Label : public Control {
public:
    enum class Alignment { Left, Centre };
    struct Args {
        std::string text;
        Placement place;              // with autoSize only left and top count
        std::optional<Font> font;
        std::optional<COLORREF> colour;   // none: the system's window-text colour
        bool autoSize = true;
        Alignment alignment = Alignment::Left;
        int wrapWidth = 0;            // > 0: the text wraps at this width (96 dpi)
        // A fixed-size label on one line: its text keeps out of this many pixels at its right
        // (96 dpi); a text too wide for the rest ends in "...".
        int keepClearRight = 0;
        // In high contrast the text takes the system's window-text colour, unless it lies
        // on a picture rather than on the window's background.
        bool onPicture = false;
    };
    Label(Panel& parent, const Args& args);

    COLORREF colour() const { return colour_; }
    void setColour(COLORREF colour);

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void fontChanged() override;
    AccessibleObject* newAccessible() override;

private:
    void paint(HDC dc);
    // The width the text wraps at, in pixels (0: one line).
    int wrapAt() const;
    void fitText();

    COLORREF colour_;
    bool autoSize_;
    Alignment alignment_;
    int wrapWidth_;
    int keepClearRight_;
    // A new text that screen readers are told of when it is first painted.
    bool textUnannounced_ = false;
    bool onPicture_;
};

} // namespace vantrim::kit
