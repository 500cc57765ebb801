#pragma once
// A test's part at the keyboard, as a list of steps: each waits until its window is there
// (found by a function), then acts on it, from inside whatever message loop runs at that
// moment. The next step waits for its own window, so a step may wait for what the one
// before it caused (a dialog that opens, a box that closes).
#include <windows.h>

#include <deque>
#include <functional>
#include <string>

namespace vantrim::ui::testing {

using Find = std::function<HWND()>;
using Act = std::function<void(HWND)>;

class Script {
public:
    Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    ~Script();

    Script& then(Find find, Act act);
    // Steps not yet run (a test checks that every step ran).
    std::size_t left() const { return steps_.size(); }

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD);
    struct Step {
        Find find;
        Act act;
    };
    std::deque<Step> steps_;
    UINT_PTR timer_ = 0;
};

// The form of that class when it is shown and no system dialog or box is open over it.
Find idleForm(const std::string& className);
// The same once the keyboard focus is inside it. Tests run side by side, so another program's
// window may have taken the activation: the form is activated again, and its focus returns
// to the control that had it.
Find activeForm(const std::string& className);
// The system's save dialog, or its question whether to replace a file.
Find saveDialog();
Find systemBox();

// Types a file name into the save dialog and presses its Save button.
void chooseFile(HWND dialog, const std::string& path);
// The text of a system message box (its static texts joined), and its buttons by result.
std::string boxText(HWND box);
void pressButton(HWND dialog, int id);
// The focused window of the thread.
HWND focused();
// Every top-level window of the thread with this class, shown or not.
int windowsOfClass(const std::string& className);
// The child windows of the class, sorted from top to bottom, then left to right.
std::vector<HWND> placedChildren(HWND parent, const std::string& className);
RECT rectIn(HWND child, HWND parent);

} // namespace vantrim::ui::testing
