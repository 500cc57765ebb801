#pragma once
// The program's one application object: initialisation of the layer (common controls, OLE
// on this thread, DPI awareness), the title, the main form, the event loop and the end request.
//
// The end request: closing the main form asks the program to end. If that happens while an
// event is still being handled (an operation that lets pending messages run), the handling
// goes on to its end; every modal form and box shown from then on returns kCancelResult at
// once, and the event loop ends when the handling returns.
#include <windows.h>

#include <string>

namespace vantrim::kit {

class Form;

inline constexpr int kCancelResult = 2;

class Application {
public:
    // Common controls and DPI awareness; cannot fail.
    Application();
    // OLE on this thread (the shell's link object and the folder views need it); throws
    // vantrim::Error when that fails.
    void initialise();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    ~Application();

    // The one that exists now, or null.
    static Application* current();

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }

    // The main form owns the taskbar button; closing it asks the program to end.
    void setMainForm(Form* form);
    Form* mainForm() const { return mainForm_; }

    // Shows the main form and dispatches events until the end request.
    void run();
    // Lets every pending message run, then returns.
    void processMessages();
    void terminate();
    bool endRequested() const { return endRequested_; }

    // One message through the layer: the keyboard handling of its form, then its window.
    void dispatch(MSG& msg);

    // The hourglass over every window of the program while at least one is alive.
    class BusyCursor {
    public:
        BusyCursor();
        BusyCursor(const BusyCursor&) = delete;
        BusyCursor& operator=(const BusyCursor&) = delete;
        ~BusyCursor();
    };
    bool busy() const { return busyCount_ > 0; }
    // For WM_SETCURSOR: sets the hourglass and answers true while the program is busy.
    static bool showBusyCursor();

private:
    std::string title_;
    Form* mainForm_ = nullptr;
    bool endRequested_ = false;
    bool oleInitialised_ = false;
    int busyCount_ = 0;
};

} // namespace vantrim::kit
