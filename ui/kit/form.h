#pragma once
// A form: a top-level window drawn wholly in the skin (frame, title bar, caption buttons)
// around its body, the panel that holds the controls. Sizes are client sizes in pixels at
// 96 dpi, as the forms are designed; the frame comes on top of them.
//
// Keyboard: Tab and Shift+Tab move through the tab stops in creation order (or the order
// set by setTabOrder); Enter presses the focused push button, else the default button;
// Escape presses the cancel button; Alt+letter and arrows work as in any dialog.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/kit/dpi.h"
#include "ui/kit/panel.h"
#include "ui/kit/window.h"

namespace vantrim::kit {

class Button;

enum class Position { ScreenCentre, OwnerCentre, Manual };

class Form : public Window {
public:
    struct Args {
        std::string className = "TForm";   // the window class
        std::string caption;
        int clientWidth = 400, clientHeight = 300;
        COLORREF colour = GetSysColor(COLOR_BTNFACE);
        Font font;
        bool minimiseBox = false;
        bool closeBox = false;
        bool systemMenu = true;             // Alt+Space opens the window menu (Alt+F4 closes either way)
        bool icon = false;                  // the program's icon in the title bar
        Position position = Position::ScreenCentre;
        // Screen readers read it as a dialog, told of as it opens (a box or a prompt over
        // the main window).
        bool dialog = false;
    };
    explicit Form(const Args& args);
    ~Form() override;

    // The creation step runs when the form is made (see create<>()), the show step each time
    // it is shown, the destroy step before it goes.
    std::function<void()> onCreate, onShow, onDestroy;
    void runCreateStep();
    void runDestroyStep();

    // The panel that fills the client area and holds the controls; its onMouseDown is the
    // press on the form's body.
    Panel& body() { return *body_; }
    int dpi() const { return dpi_; }
    const Font& font() const { return font_; }
    COLORREF colour() const { return colour_; }
    void setColour(COLORREF colour);
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    void setClientSize(int width, int height);
    // Frame and title bar included, at 96 dpi.
    int outerWidth() const;
    int outerHeight() const;
    std::string caption() const { return text(); }
    void setCaption(const std::string& caption) { setText(caption); }

    void show();
    void hide();
    // Asks the form to close: the main form asks the program to end, a modal form ends its
    // loop with the cancel result, any other form hides.
    void close();
    // Shows the form modal to the whole program and returns its result; returns the cancel
    // result at once after the program was asked to end.
    int showModal();
    int modalResult() const { return modalResult_; }
    // A non-zero result ends the modal loop.
    void setModalResult(int result) { modalResult_ = result; }

    void setDefaultButton(Button* button);
    void setCancelButton(Button* button);
    Button* defaultButton() const { return defaultButton_; }
    Button* cancelButton() const { return cancelButton_; }
    void setActiveControl(Control& control);
    void setTabOrder(std::vector<Control*> order) { tabOrder_ = std::move(order); }

    // What a screen reader reads out with the caption as the form opens (a box's message).
    const std::string& accessibleDescription() const { return description_; }
    void setAccessibleDescription(std::string text) { description_ = std::move(text); }
    // Screen readers are told of the form as an alert (a failure) when it opens.
    void setAlert(bool alert) { alert_ = alert; }

    bool preTranslate(MSG& msg) override;

    // Where the body lies in the window, in pixels at the form's dpi.
    POINT bodyOrigin() const;

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    AccessibleObject* newAccessible() override;
    // After the dpi changed and the controls were placed again (forms that size themselves
    // to their text lay themselves out here).
    virtual void dpiChanged() {}

private:
    friend class Control;
    friend class Application;
    void remember(Control* control) { controls_.push_back(control); }
    void forget(Control* control);
    void becomeMainForm();
    void applyDpi(int dpi);
    void placeFrame();
    void centre();
    void moveFocus(bool forward, bool byKeyboard);
    RECT captionRect() const;
    struct CaptionButton {
        UINT command;
        RECT rect;
    };
    std::vector<CaptionButton> captionButtons() const;
    int captionButtonAt(POINT client) const;
    void paintFrame(HDC dc);
    void trackCaptionButtons(UINT message, LPARAM lParam);

    // Declared before body_: the body and every control forget themselves in here.
    std::vector<Control*> controls_;
    std::vector<Control*> tabOrder_;
    Args args_;
    int dpi_ = kDesignDpi;
    Font font_;
    COLORREF colour_;
    int clientWidth_, clientHeight_;
    int modalResult_ = 0;
    bool modal_ = false;
    bool isMainForm_ = false;
    bool active_ = false;
    bool centred_ = false;
    int hotButton_ = -1, pressedButton_ = -1;
    HWND lastFocus_ = nullptr;
    std::string description_;
    bool alert_ = false;
    Button* defaultButton_ = nullptr;
    Button* cancelButton_ = nullptr;
    std::unique_ptr<Panel> body_;
    UniqueFont titleFont_;
    UniqueIcon smallIcon_;
};

// Runs a form's destroy step, then deletes it.
struct FormDeleter {
    void operator()(Form* form) const;
};
template <typename F>
using FormPtr = std::unique_ptr<F, FormDeleter>;

// Makes a form and runs its creation step (an error there goes to the error box; the form
// is made all the same).
template <typename F, typename... A>
FormPtr<F> create(A&&... args) {
    FormPtr<F> form(new F(std::forward<A>(args)...));
    form->runCreateStep();
    return form;
}

} // namespace vantrim::kit
