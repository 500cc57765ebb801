#pragma once
// Panels hold other controls; pictures show a bitmap stretched over them.
#include <vector>

#include "ui/kit/control.h"

namespace vantrim::kit {

class Panel : public Control {
public:
    struct Args {
        Placement place;
        std::optional<COLORREF> colour;   // none: the parent's background
    };
    Panel(Panel& parent, const Args& args);

    // What the panel shows: its own colour, else its parent's; the form's body shows the form's
    // colour, in high contrast the system's window colour.
    COLORREF colour() const;
    void setColour(COLORREF colour);
    const std::vector<Control*>& children() const { return children_; }
    void arrange();

protected:
    // The body of a form: the panel that fills its client area.
    Panel(Form& form, const Args& args);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    AccessibleObject* newAccessible() override;

private:
    friend class Control;
    friend class Form;
    void adopt(Control* child) { children_.push_back(child); }
    void release(Control* child) { std::erase(children_, child); }
    void create();

    std::optional<COLORREF> colour_;
    std::vector<Control*> children_;
};

class Picture : public Control {
public:
    struct Args {
        Placement place;
    };
    Picture(Panel& parent, const Args& args);
    // The bitmap is stretched to the control's size, smoothly.
    void setBitmap(UniqueBitmap bitmap);
    HBITMAP bitmap() const { return bitmap_.get(); }

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    AccessibleObject* newAccessible() override;

private:
    void paint(HDC dc);
    UniqueBitmap bitmap_;
};

} // namespace vantrim::kit
