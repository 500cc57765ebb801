#pragma once
// The mouse and the keyboard as a person uses them. Every event goes through the system's
// input path (SendInput), so the program meets hit-testing, capture, activation and focus as
// it does under a hand on the mouse; no message is posted to a window.
//
// Input goes to whatever window is in front: the desktop is shared, so scenarios that use
// it must not run side by side (ctest keeps them apart).
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace vantrim::e2e::input {

enum class Button { Left, Right, Middle };

// Brings the window's top-level window to the front and waits until it is the foreground
// window and active, as a person's click on it would make it.
void bringToFront(HWND window);
// Whether the top-level window is the foreground window and its thread's active one.
bool inFront(HWND root);

// The mouse pointer moved to a point on the screen.
void moveTo(POINT screen);
void press(Button button = Button::Left);
void release(Button button = Button::Left);
// A move to the point, then a press and a release of the button there.
void click(POINT screen, Button button = Button::Left);
// A press at `from`, moves in steps to `to`, and the release there. After each move the
// driver waits until `tookMove` says the program has taken it (Wine may drop the last of
// moves sent back to back); `tookMove` is given the point just moved to.
void drag(POINT from, POINT to, const std::function<bool(POINT)>& tookMove, int steps = 8);
// The wheel turned by notches: positive away from the user (up), negative towards.
void wheel(int notches);

// One key pressed and released, by its virtual-key code.
void key(WORD virtualKey);
// Keys held together, in order, then released in reverse order: {VK_CONTROL, 'A'}.
void chord(const std::vector<WORD>& keys);
// Types the text character by character, as the keyboard's characters (each character
// arrives as the key message and the character message that a keyboard gives).
void type(const std::string& text);

// The point in the middle of a window, on the screen.
POINT centreOf(HWND window);

} // namespace vantrim::e2e::input
