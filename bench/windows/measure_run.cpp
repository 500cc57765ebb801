// Runs one program and measures it from the outside, the same way whatever the program is:
// the wall time from its start to the end of the last of its processes, and the peak working
// set of each. A program may start others (an installer that copies itself and runs the copy):
// every process whose parent is one being measured is measured too, and counted.
//   measure_run PROGRAM [ARGUMENT...]
// It prints: seconds=S peak_working_set_mib=M processes=N exit=E, where M is the largest peak of
// one process.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

std::string quoted(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string out = "\"";
    for (char c : argument) out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

struct Watched {
    HANDLE handle;
    std::string name;
    SIZE_T peak = 0;
};

std::uint64_t createdAt(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return std::uint64_t{created.dwHighDateTime} << 32 | created.dwLowDateTime;
}

void readPeak(Watched& process) {
    PROCESS_MEMORY_COUNTERS memory{};
    if (GetProcessMemoryInfo(process.handle, &memory, sizeof memory))
        process.peak = std::max(process.peak, memory.PeakWorkingSetSize);
}

// Adds the processes started by the watched ones.
void watchChildren(std::map<DWORD, Watched>& watched) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        const auto known = watched.find(entry.th32ProcessID);
        // A process just started may not show its name yet.
        if (known != watched.end() && known->second.name.empty()) known->second.name = entry.szExeFile;
        if (known != watched.end() || !watched.count(entry.th32ParentProcessID)) continue;
        HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (!h) continue;
        // Process ids are used again: a process that names a watched one as its parent but is
        // older than it was started by an earlier holder of that id.
        if (createdAt(h) < createdAt(watched[entry.th32ParentProcessID].handle)) {
            CloseHandle(h);
            continue;
        }
        watched[entry.th32ProcessID] = {h, entry.szExeFile};
    }
    CloseHandle(snapshot);
}

// True once every watched process has ended; waits up to the given time for that.
bool allEnded(const std::map<DWORD, Watched>& watched, DWORD milliseconds) {
    std::vector<HANDLE> handles;
    for (const auto& w : watched) handles.push_back(w.second.handle);
    return WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, milliseconds) != WAIT_TIMEOUT;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: measure_run PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    std::string line = quoted(argv[1]);
    for (int i = 2; i < argc; ++i) line += " " + quoted(argv[i]);
    // The desktop exists before the program starts, as it does on a PC where the user is
    // logged on: a program that makes a shortcut or a window does not wait for it to start,
    // nor is the desktop's process counted as one that the program started.
    GetDesktopWindow();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const auto start = std::chrono::steady_clock::now();
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        std::fprintf(stderr, "measure_run: cannot start %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    CloseHandle(info.hThread);
    std::map<DWORD, Watched> watched{{info.dwProcessId, {info.hProcess, "program"}}};
    // The peak is a high-water mark: reading it often while the process lives loses nothing
    // but what the last few milliseconds add.
    for (int round = 0; !allEnded(watched, 5); ++round) {
        for (auto& w : watched) readPeak(w.second);
        if (round % 10 == 0) watchChildren(watched);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    SIZE_T peak = 0;
    for (auto& w : watched) {
        readPeak(w.second);
        peak = std::max(peak, w.second.peak);
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(info.hProcess, &exitCode);
    std::string started;
    for (auto& w : watched) {
        CloseHandle(w.second.handle);
        if (w.first != info.dwProcessId) started += (started.empty() ? " started=" : ",") + (w.second.name.empty() ? "(unnamed)" : w.second.name);
    }
    std::printf("seconds=%.3f peak_working_set_mib=%.1f processes=%zu exit=%lu%s\n", seconds, peak / 1048576.0,
                watched.size(), exitCode, started.c_str());
    return exitCode == 0 ? 0 : 1;
}
