#pragma once
// A control: a child window placed in pixels at 96 dpi and scaled to its form's dpi.
//
// Events are std::function members named on...; the layer runs each one guarded, so an
// exception that escapes a handler ends in the error box and the program goes on.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "ui/kit/dpi.h"
#include "ui/kit/window.h"

namespace vantrim::kit {

class Form;
class Panel;

enum class MouseButton { Left, Right, Middle };
// How a control follows its parent's size: not at all, along the bottom edge at full width,
// or filling what the others leave.
enum class Align { None, Bottom, Client };

struct Bounds {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Bounds&) const = default;
};

// The settings every control takes, in its Args.
struct Placement {
    Bounds bounds;
    Align align = Align::None;
    bool visible = true;
    bool tabStop = false;
};

class Control : public Window {
public:
    ~Control() override;

    std::function<void(MouseButton, int x, int y)> onMouseDown;
    std::function<void()> onMouseEnter, onMouseLeave;
    std::function<void()> onEnter, onExit;   // gaining and losing the keyboard focus

    Form& form() const { return form_; }
    const Bounds& bounds() const { return bounds_; }
    void setBounds(const Bounds& bounds);
    int left() const { return bounds_.left; }
    int top() const { return bounds_.top; }
    int width() const { return bounds_.width; }
    int height() const { return bounds_.height; }
    void setLeft(int left);
    void setTop(int top);
    Align align() const { return align_; }

    bool visible() const;
    void setVisible(bool visible);
    bool enabled() const;
    void setEnabled(bool enabled);
    bool tabStop() const;
    void setFocus();
    bool focused() const;

    // The font, given at 96 dpi; none means the form's font.
    void setFont(const std::optional<Font>& font);
    Font font() const;
    HFONT fontHandle() const { return font_.get(); }
    int dpi() const;

    // Places the window and makes its font again, at the form's dpi.
    virtual void applyDpi();

protected:
    Control(Form& form, Panel* parent, const Placement& placement, std::optional<Font> font);
    // Called by the concrete control once its window exists: font, size and place, on top of
    // the earlier siblings and shown, in one step.
    void attach();
    DWORD creationStyle(DWORD style) const override;
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND parentHandle() const;
    Panel* parent() const { return parent_; }
    // Paints what lies beneath this control (its parent's background and any sibling
    // below it), for controls that draw no background of their own.
    void paintBackdrop(HDC dc) const;
    bool hot() const { return hot_; }
    // Called after the font or dpi changed, for controls that size themselves.
    virtual void fontChanged() {}
    // Moves the window to its bounds at the form's dpi, unless it is there already; before the
    // control is attached only its bounds change.
    void placeWindow();

private:
    // Makes the font again when the dpi or the choice changed.
    void updateFont();
    void placeWindow(bool onTop);
    // A border, an edge or a scroll bar outside the client area.
    bool hasNonClientArea() const;

    Form& form_;
    Panel* parent_;
    Bounds bounds_;
    Align align_;
    std::optional<Font> fontChoice_;
    UniqueFont font_;
    int fontDpi_ = 0;
    RECT placed_{};   // where the window was last put, in pixels
    bool attached_ = false;
    bool hot_ = false;
    bool initiallyVisible_;
    bool initialTabStop_;
};

} // namespace vantrim::kit
