// The install run on a package, for the install benchmark script: the whole run, from the
// package's opening to the desktop shortcut, which it makes in DESKTOP (pacing as the package
// says; the prompts answered at once).
//   install_bench PACKAGE FOLDER DESKTOP
// It prints the seconds taken and the process's peak memory.
#include <windows.h>
#include <objbase.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/windows/quiet_host.h"
#include "engine/install/install_run.h"
#include "engine/install_state.h"

using namespace vantrim;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: install_bench PACKAGE FOLDER DESKTOP\n");
        return 2;
    }
    try {
        const std::string desktop = argv[3];
        // As SETUP.EXE does at its start: the shortcut is made through COM.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const auto start = std::chrono::steady_clock::now();
        InstallState state;
        state.installFolder = argv[2];
        QuietHost host("", false);
        InstallOptions options{.desktopFolder = [&] { return desktop; }};
        if (!installRun(argv[1], state, host, options)) return 1;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        PROCESS_MEMORY_COUNTERS memory{};
        GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
        std::printf("install seconds=%.3f peak_working_set_mib=%.1f log_lines=%zu\n", seconds,
                    memory.PeakWorkingSetSize / 1048576.0, state.log.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "install_bench: %s\n", e.what());
        return 1;
    }
}
