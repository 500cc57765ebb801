// Measures one of three things on a package, for the install benchmark script:
//   install_bench install PACKAGE FOLDER   the install run (pacing as the package says)
//   install_bench inflate PACKAGE          inflating the cabinet alone
//   install_bench write PACKAGE FOLDER     writing the same files alone with plain Win32 calls
//                                          (the cabinet is inflated first, outside the timing)
// It prints the seconds taken and the process's peak memory.
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/windows/quiet_host.h"
#include "engine/install/install_run.h"
#include "engine/install_state.h"
#include "formats/fields.h"
#include "formats/file_stream.h"
#include "formats/package.h"

using namespace vantrim;

namespace {

void inflatePackage(const std::string& path, MemoryStream& cabinet) {
    FileStream package(path, OpenMode::Read);
    inflateCabinet(package, cabinet);
}

// The entries written with CreateFileA, WriteFile and SetFileTime, folders made as needed.
void writeAlone(MemoryStream& cabinet, const std::string& folder) {
    cabinet.seek(0);
    const CabinetHeader header = readCabinetHeader(cabinet);
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string data;
    for (std::uint32_t i = 0; i < header.entryCount; ++i) {
        const EntryHeader entry = readEntryHeader(cabinet);
        data.resize(entry.size);
        cabinet.readExact(data.data(), entry.size);
        const std::string dir = entry.folder.empty() ? folder : folder + "\\" + entry.folder;
        for (std::size_t at = folder.size() + 1; at <= dir.size(); ++at)
            if (at == dir.size() || dir[at] == '\\') CreateDirectoryA(dir.substr(0, at).c_str(), nullptr);
        HANDLE h = CreateFileA((dir + "\\" + entry.name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD put = 0;
        WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr);
        FILETIME local, utc;
        DosDateTimeToFileTime(static_cast<WORD>(entry.stamp >> 16), static_cast<WORD>(entry.stamp), &local);
        LocalFileTimeToFileTime(&local, &utc);
        SetFileTime(h, nullptr, nullptr, &utc);
        CloseHandle(h);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc < 3 || (mode != "inflate" && argc < 4)) {
        std::fprintf(stderr, "usage: install_bench install|inflate|write PACKAGE [FOLDER]\n");
        return 2;
    }
    try {
        const std::string package = argv[2];
        MemoryStream cabinet;
        if (mode == "write") inflatePackage(package, cabinet);
        const auto start = std::chrono::steady_clock::now();
        if (mode == "install") {
            InstallState state;
            state.installFolder = argv[3];
            QuietHost host("", false);
            InstallOptions options{.desktopFolder = [] { return std::string(); }};
            if (!installRun(package, state, host, options)) return 1;
        } else if (mode == "inflate") {
            inflatePackage(package, cabinet);
        } else {
            writeAlone(cabinet, argv[3]);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        PROCESS_MEMORY_COUNTERS memory{};
        GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
        std::printf("%s seconds=%.3f peak_working_set_mib=%.1f\n", mode.c_str(), seconds,
                    memory.PeakWorkingSetSize / 1048576.0);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "install_bench: %s\n", e.what());
        return 1;
    }
}
