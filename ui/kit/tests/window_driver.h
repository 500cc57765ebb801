#pragma once
// Drives the program's windows from inside their modal loops, as a person at the keyboard
// would: a thread timer waits for a window of a given class to appear, then acts on it.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace vantrim::kit::testing {

// Runs `action` once, on the first visible top-level window of this thread whose class is
// `className`, from inside whatever message loop is running when it appears.
void whenWindowAppears(const std::string& className, std::function<void(HWND)> action);
// Stops waiting (a test that ends before the window appeared).
void stopWaiting();

// A key press as the keyboard would send it: to the focused window, else to the window.
void pressKey(HWND window, WPARAM key);

std::string windowText(HWND hwnd);
std::string classOf(HWND hwnd);
// Every descendant of the window with the given class, in order.
std::vector<HWND> childrenOfClass(HWND parent, const std::string& className);
// The visible top-level windows of this thread with the given class.
std::vector<HWND> topWindowsOfClass(const std::string& className);

} // namespace vantrim::kit::testing
