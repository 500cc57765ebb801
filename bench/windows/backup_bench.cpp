// Measures the backup and the restore of one folder, and zlib alone on the same files, for the
// backup benchmark script:
//   backup_bench backup FOLDER [THREADS]   the backup run into the archive of the folder text
//   backup_bench restore FOLDER [THREADS]  the restore run from that archive (the folder is
//                                          erased first)
//   THREADS: the workers (default: as many as the machine has cores)
//   backup_bench zlib FOLDER OUT  raw Deflate at level 5 and inflate of every file with zlib
//                                 itself, then plain Win32 writes of the files into OUT; the
//                                 files are read into memory first, outside the timing
// It prints the seconds taken and, for the backup and the restore, the process's peak memory.
#include <windows.h>
#include <psapi.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/backup/backup_run.h"
#include "engine/backup/file_enumeration.h"
#include "bench/windows/quiet_host.h"
#include "engine/install_state.h"
#include "engine/backup/restore.h"

using namespace vantrim;

namespace {

std::string readAll(const std::string& path) {
    std::string data;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER size{};
    GetFileSizeEx(h, &size);
    data.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    ReadFile(h, data.data(), static_cast<DWORD>(data.size()), &got, nullptr);
    CloseHandle(h);
    return data;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int zlibAlone(const std::string& folder, const std::string& out) {
    std::vector<std::string> paths;
    enumerateFiles(folder, paths);
    std::vector<std::string> contents, packed(paths.size()), unpacked(paths.size());
    double total = 0;
    for (const auto& p : paths) total += static_cast<double>((contents.emplace_back(readAll(p))).size());

    auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        z_stream z{};
        deflateInit2(&z, 5, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        packed[i].resize(deflateBound(&z, static_cast<uLong>(contents[i].size())));
        z.next_in = reinterpret_cast<Bytef*>(contents[i].data());
        z.avail_in = static_cast<uInt>(contents[i].size());
        z.next_out = reinterpret_cast<Bytef*>(packed[i].data());
        z.avail_out = static_cast<uInt>(packed[i].size());
        deflate(&z, Z_FINISH);
        packed[i].resize(z.total_out);
        deflateEnd(&z);
    }
    const double deflateSeconds = seconds(start);

    start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        z_stream z{};
        inflateInit2(&z, -15);
        unpacked[i].resize(contents[i].size());
        z.next_in = reinterpret_cast<Bytef*>(packed[i].data());
        z.avail_in = static_cast<uInt>(packed[i].size());
        z.next_out = reinterpret_cast<Bytef*>(unpacked[i].data());
        z.avail_out = static_cast<uInt>(unpacked[i].size());
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) std::fprintf(stderr, "inflate failed: %s\n", paths[i].c_str());
        inflateEnd(&z);
    }
    const double inflateSeconds = seconds(start);

    start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string path = out + paths[i].substr(folder.size());
        for (std::size_t at = out.size() + 1; at < path.size(); ++at)
            if (path[at] == '\\') CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD put = 0;
        WriteFile(h, unpacked[i].data(), static_cast<DWORD>(unpacked[i].size()), &put, nullptr);
        FILETIME t{};
        GetSystemTimeAsFileTime(&t);
        SetFileTime(h, nullptr, nullptr, &t);
        CloseHandle(h);
    }
    const double writeSeconds = seconds(start);
    std::printf("zlib files=%zu mib=%.1f deflate_seconds=%.3f inflate_seconds=%.3f write_seconds=%.3f\n",
                paths.size(), total / 1048576, deflateSeconds, inflateSeconds, writeSeconds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 2 ? argv[1] : "";
    if ((mode != "backup" && mode != "restore" && mode != "zlib") || (mode == "zlib" && argc < 4)) {
        std::fprintf(stderr, "usage: backup_bench backup|restore FOLDER [THREADS] | zlib FOLDER OUT\n");
        return 2;
    }
    try {
        const std::string folder = argv[2];
        if (mode == "zlib") return zlibAlone(folder, argv[3]);
        InstallState state;
        QuietHost host(folder, true);
        WorkLimits limits;
        if (argc > 3) limits.threads = static_cast<unsigned>(std::atoi(argv[3]));
        const auto start = std::chrono::steady_clock::now();
        if (mode == "backup")
            backupRun(state, host, folder, systemReplaceSteps(), limits);
        else
            restoreRun(state, host, limits);
        const double taken = seconds(start);
        PROCESS_MEMORY_COUNTERS memory{};
        GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
        std::printf("%s seconds=%.3f lines=%zu threads=%u peak_working_set_mib=%.1f\n", mode.c_str(), taken,
                    state.log.size(), limits.workerCount(), memory.PeakWorkingSetSize / 1048576.0);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "backup_bench: %s\n", e.what());
        return 1;
    }
}
