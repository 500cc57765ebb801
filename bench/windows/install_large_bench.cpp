// Installs one package with the install run, for scripts/install-bench-2gib.sh, and prints the
// seconds it took and the process's peak working set:
//   install_large_bench PACKAGE FOLDER
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/windows/quiet_host.h"
#include "engine/install/install_run.h"
#include "engine/install_state.h"

using namespace vantrim;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: install_large_bench PACKAGE FOLDER\n");
        return 2;
    }
    InstallState state;
    state.installFolder = argv[2];
    QuietHost host("", false);
    const InstallOptions options{.desktopFolder = [] { return std::string(); }};
    const auto start = std::chrono::steady_clock::now();
    const bool installed = installRun(argv[1], state, host, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PROCESS_MEMORY_COUNTERS memory{};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    std::printf("install seconds=%.3f peak_working_set_mib=%.1f last_log_line=\"%s\"\n", seconds,
                memory.PeakWorkingSetSize / 1048576.0, state.log.empty() ? "" : state.log.back().c_str());
    return installed ? 0 : 1;
}
