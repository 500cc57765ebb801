// Measures a GUI program's start-up from outside, as a user sees it:
//   startup_bench PROGRAM.exe WINDOW_CLASS RUNS [SLIDING_BUTTON_TEXT]
// For each run: the time from starting the process to its window being shown and painted
// (the program waits for input for the first time, its window is visible and has no part
// waiting to be painted), and, when a button text
// is given, the time until that button stopped moving (the end of a slide-in). The window is
// then closed. Prints one line per run and the medians.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

HWND findChild(HWND parent, const std::string& text) {
    struct Search {
        std::string text;
        HWND found = nullptr;
    } search{text};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            char buffer[256] = {};
            GetWindowTextA(child, buffer, sizeof buffer);
            if (s->text == buffer) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Run {
    double painted = -1, slid = -1;
};

Run runOnce(const std::string& program, const std::string& windowClass, const std::string& buttonText) {
    Run run;
    const std::string folder = program.substr(0, program.find_last_of("\\/") + 1);
    std::string commandLine = "\"" + program + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const auto start = Clock::now();
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        std::fprintf(stderr, "cannot start %s (error %lu)\n", program.c_str(), GetLastError());
        std::exit(1);
    }
    // The program's thread first waits for input once its window is shown and painted (the
    // system sends WM_PAINT before it lets a thread go idle); the window is then checked.
    WaitForInputIdle(process.hProcess, 20000);
    HWND window = nullptr;
    while (millisecondsSince(start) < 20000) {
        window = FindWindowA(windowClass.c_str(), nullptr);
        if (window && IsWindowVisible(window) && !GetUpdateRect(window, nullptr, FALSE)) {
            run.painted = millisecondsSince(start);
            break;
        }
        Sleep(1);
    }
    if (window && !buttonText.empty()) {
        // The button has stopped when it has not moved for a quarter of a second.
        const HWND button = findChild(window, buttonText);
        RECT last{};
        if (button) GetWindowRect(button, &last);
        auto lastMove = Clock::now();
        while (button && millisecondsSince(lastMove) < 250 && millisecondsSince(start) < 20000) {
            RECT now;
            GetWindowRect(button, &now);
            if (now.top != last.top) {
                last = now;
                lastMove = Clock::now();
            }
            Sleep(1);
        }
        run.slid = std::chrono::duration<double, std::milli>(lastMove - start).count() - run.painted;
    }
    if (window) PostMessageA(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: startup_bench PROGRAM.exe WINDOW_CLASS RUNS [SLIDING_BUTTON_TEXT]\n");
        return 2;
    }
    const std::string program = argv[1], windowClass = argv[2], buttonText = argc > 4 ? argv[4] : "";
    const int runs = std::max(1, std::atoi(argv[3]));
    runOnce(program, windowClass, buttonText);   // warms the system's caches; not counted
    std::vector<double> painted, slid;
    for (int i = 0; i < runs; ++i) {
        const Run run = runOnce(program, windowClass, buttonText);
        std::printf("run %d: painted %.1f ms", i + 1, run.painted);
        if (run.slid >= 0) std::printf(", slide-in ended %.1f ms later", run.slid);
        std::printf("\n");
        painted.push_back(run.painted);
        if (run.slid >= 0) slid.push_back(run.slid);
    }
    std::printf("median_painted_ms=%.1f", median(painted));
    if (!slid.empty()) std::printf(" median_slide_ms=%.1f", median(slid));
    std::printf("\n");
    return 0;
}
