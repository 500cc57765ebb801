// Measures GUI programs' start-up from outside, as a user sees it:
//   startup_bench RUNS NAME PROGRAM.exe WINDOW_CLASS SLIDING_BUTTON_TEXT|- [NAME PROGRAM.exe ...]
// For each run: the time from starting the process to its window being shown and painted
// (the program waits for input for the first time, its window is visible and has no part
// waiting to be painted), and, when a button text is given, the time until that button
// stopped moving (the end of a slide-in). The window is then closed. The programs take turns
// run by run, so that on a shared machine each of them meets the same load. Prints one line
// per run and, per program, the minimum, median and maximum.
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

struct Figures {
    double min = 0, median = 0, max = 0;
};

Figures figures(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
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

struct Program {
    std::string name, path, windowClass, buttonText;
    std::vector<double> painted, slid;
};

int main(int argc, char** argv) {
    if (argc < 6 || (argc - 2) % 4 != 0) {
        std::fprintf(stderr, "usage: startup_bench RUNS NAME PROGRAM.exe WINDOW_CLASS SLIDING_BUTTON_TEXT|- [NAME ...]\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    std::vector<Program> programs;
    for (int i = 2; i + 3 < argc; i += 4)
        programs.push_back({argv[i], argv[i + 1], argv[i + 2], std::string(argv[i + 3]) == "-" ? "" : argv[i + 3], {}, {}});
    // Warms the system's caches; not counted.
    for (const Program& p : programs) runOnce(p.path, p.windowClass, p.buttonText);
    for (int i = 0; i < runs; ++i) {
        for (Program& p : programs) {
            const Run run = runOnce(p.path, p.windowClass, p.buttonText);
            std::printf("run %d, %s: painted %.1f ms", i + 1, p.name.c_str(), run.painted);
            if (run.slid >= 0) std::printf(", slide-in ended %.1f ms later", run.slid);
            std::printf("\n");
            std::fflush(stdout);
            p.painted.push_back(run.painted);
            if (run.slid >= 0) p.slid.push_back(run.slid);
        }
    }
    for (const Program& p : programs) {
        const Figures painted = figures(p.painted);
        std::printf("%s: min_painted_ms=%.1f median_painted_ms=%.1f max_painted_ms=%.1f", p.name.c_str(), painted.min,
                    painted.median, painted.max);
        if (!p.slid.empty()) std::printf(" median_slide_ms=%.1f", figures(p.slid).median);
        std::printf("\n");
    }
    return 0;
}
