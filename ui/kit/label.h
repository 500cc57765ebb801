#pragma once
// A label: text on a transparent background (whatever lies beneath shows through).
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

private:
    void paint(HDC dc);
    UINT format() const;
    void fitText();

    COLORREF colour_;
    bool autoSize_;
    Alignment alignment_;
    int wrapWidth_;
    bool onPicture_;
};

} // namespace vantrim::kit
