// Starts a program as a person does, waits until it shows its main window, closes that window
// (the close box: WM_CLOSE) and waits for the program to end: shows that the program gets
// through its whole start-up and its end. The signing test runs signed copies through it.
//   start_and_close CLASS PROGRAM
// Exit status: the program's own; 2, with one line on stderr, when the program cannot be
// started, ends or shows a notice or an error box before its window appears, or does not end
// once the window is closed.
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "e2e/driver/program.h"

using namespace vantrim::e2e;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: start_and_close CLASS PROGRAM\n");
        return 2;
    }
    const std::string className = argv[1];
    char path[MAX_PATH] = {};
    if (GetFullPathNameA(argv[2], MAX_PATH, path, nullptr) == 0) {
        std::fprintf(stderr, "start_and_close: %s is not a path\n", argv[2]);
        return 2;
    }
    try {
        // A notice or an error box during start-up is the start-up failing.
        Program program(path, {"TMessageForm", "#32770"});
        const UiWindow window = program.window(className, Caption::startingWith(""), Deadline(std::chrono::seconds(60)));
        PostMessageA(window.handle(), WM_CLOSE, 0, 0);
        const DWORD exitCode = program.waitForEnd();
        std::printf("start_and_close: %s showed its %s window and ended with exit code %lu when it was closed\n",
                    program.name().c_str(), className.c_str(), exitCode);
        return static_cast<int>(exitCode);
    } catch (const DriverError& e) {
        std::fprintf(stderr, "start_and_close: %s\n", e.what());
        return 2;
    }
}
