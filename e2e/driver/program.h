#pragma once
// The program under test as a process of its own, started as a person starts it (from its
// own folder, with no arguments unless given), and the waits for what it shows. Every wait
// has a deadline and ends as soon as its condition holds; when it fails, the error names
// what was awaited and describes every window the program shows.
#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/unique_resource.h"
#include "e2e/driver/driver_error.h"
#include "e2e/driver/ui_window.h"

namespace vantrim::e2e {

inline void closeHandle(HANDLE h) noexcept { CloseHandle(h); }
using UniqueHandle = UniqueResource<HANDLE, closeHandle>;

// A window caption as a scenario expects it: the whole text, or how it begins.
struct Caption {
    std::string text;
    bool wholeText = true;
    static Caption exactly(std::string text) { return {std::move(text), true}; }
    static Caption startingWith(std::string text) { return {std::move(text), false}; }
    bool matches(const std::string& caption) const {
        return wholeText ? caption == text : caption.rfind(text, 0) == 0;
    }
    std::string describe() const { return (wholeText ? "" : "starting with ") + quoted(text); }
};

class Program {
public:
    // Starts the program in its own folder. `dialogClasses` are the classes of the modal
    // windows it can show: one of them appearing unasked while the driver waits for something
    // else fails the wait at once, since nothing else can happen until it is answered.
    Program(const std::string& path, std::vector<std::string> dialogClasses, const std::string& arguments = {});
    // Ends the program if it still runs (a scenario that failed half-way).
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    const std::string& name() const { return name_; }
    DWORD processId() const { return id_; }
    bool running() const;

    // The program's visible top-level windows.
    std::vector<UiWindow> windows() const;
    // Waits for a visible top-level window of the program with this class and caption.
    UiWindow window(const std::string& className, const Caption& caption, Deadline deadline = Deadline());
    // Waits until the window is hidden or gone.
    void waitUntilGone(const UiWindow& window, Deadline deadline = Deadline());
    // Waits until `condition` holds; `what` names it in the failure.
    void waitUntil(const std::string& what, const std::function<bool()>& condition, Deadline deadline = Deadline());
    // Waits for the program to end and gives its exit code. A dialog it shows meanwhile fails
    // the wait: an ending program shows nothing.
    DWORD waitForEnd(Deadline deadline = Deadline());

    // Every visible window of the program with its controls: what a failure shows.
    std::string describeScreen() const;

private:
    using WindowTest = std::function<bool(const UiWindow&)>;
    void waitFor(const std::string& what, const std::function<bool()>& condition, Deadline deadline,
                 const WindowTest& awaited);
    // A visible dialog of the program that no wait has returned and that is not the awaited
    // one, if there is one.
    std::optional<UiWindow> unaskedDialog(const WindowTest& awaited) const;
    DWORD exitCode() const;

    std::string name_;
    std::vector<std::string> dialogClasses_;
    UniqueHandle process_;
    DWORD id_ = 0;
    std::set<HWND> known_;   // windows that a wait has returned
};

} // namespace vantrim::e2e
