#pragma once
// Text fields: the single-line edit and the multi-line memo, with borders in the skin.
#include "ui/kit/control.h"

namespace vantrim::kit {

class Panel;

class Edit : public Control {
public:
    struct Args {
        std::string text;
        Placement place{.tabStop = true};
        std::optional<Font> font;
        std::optional<COLORREF> colour;   // the background; none (and in high contrast): the system's window colour
        bool readOnly = false;
    };
    Edit(Panel& parent, const Args& args);

    std::function<void()> onChange;
    COLORREF colour() const { return colour_; }
    void setColour(COLORREF colour);

protected:
    Edit(Panel& parent, const Args& args, DWORD style);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::optional<LRESULT> reflected(UINT message, WPARAM wParam, LPARAM lParam) override;
    AccessibleObject* newAccessible() override;

private:
    COLORREF colour_;
    UniqueBrush brush_;
};

// A multi-line text area with a vertical scroll bar; lines end in CR LF. It holds any length
// of text (no 32 KB limit).
class Memo : public Edit {
public:
    Memo(Panel& parent, const Args& args);

protected:
    // Tab and Shift+Tab move to the next control instead of being kept by the text area.
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    AccessibleObject* newAccessible() override;
};

} // namespace vantrim::kit
