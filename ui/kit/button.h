#pragma once
// Push buttons and check boxes: the system's controls (keyboard, focus, screen readers work
// as usual), painted in the skin.
#include "ui/kit/control.h"

namespace vantrim::kit {

class Panel;

class Button : public Control {
public:
    struct Args {
        std::string text;                 // "&" marks the keyboard accelerator
        Placement place;
        std::optional<Font> font;
        std::optional<COLORREF> colour;   // of the text; none: the skin's
    };
    Button(Panel& parent, const Args& args);

    std::function<void()> onClick;
    // Runs onClick, as a press of the button does.
    void click();
    bool press() override;
    void setDefault(bool isDefault);

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::optional<LRESULT> reflected(UINT message, WPARAM wParam, LPARAM lParam) override;
    AccessibleObject* newAccessible() override;

private:
    void paint(HDC dc);
    std::optional<COLORREF> colour_;
};

class CheckBox : public Control {
public:
    struct Args {
        std::string text;
        Placement place;
        bool checked = false;
        std::optional<Font> font;
        std::optional<COLORREF> colour;
    };
    CheckBox(Panel& parent, const Args& args);

    std::function<void()> onClick;
    bool checked() const;
    void setChecked(bool checked);

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::optional<LRESULT> reflected(UINT message, WPARAM wParam, LPARAM lParam) override;
    AccessibleObject* newAccessible() override;

private:
    void paint(HDC dc);
    std::optional<COLORREF> colour_;
};

} // namespace vantrim::kit
