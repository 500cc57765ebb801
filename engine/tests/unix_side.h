#pragma once
// The tests run under Wine: a few of them act on a folder from Wine's Unix side, as a program
// that the system's sharing rules do not bind could (another system sharing the folder).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vantrim::testing {

// The Unix path of a Windows path; empty where the system is not Wine.
inline std::string unixPathOf(const std::string& path) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return {};
    const std::wstring wide = std::filesystem::path(path).wstring();
    char* name = unixName(wide.c_str());
    if (!name) return {};
    std::string out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

// Runs a shell command on the Unix side and waits for its end. Wine gives no handle to wait on
// for a Unix program: the command leaves its exit status in a file, which is waited for.
inline void unixShell(const std::string& command) {
    char temp[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    const std::string folder = temp;
    const std::string done = folder + "vantrim-unix-" + std::to_string(GetCurrentProcessId()) + ".status";
    const std::string unixDone = unixPathOf(folder) + "/vantrim-unix-" + std::to_string(GetCurrentProcessId()) + ".status";
    DeleteFileA(done.c_str());
    std::string line = "/bin/sh -c \"(" + command + "); echo $? > '" + unixDone + ".part'; mv '" + unixDone + ".part' '" +
                       unixDone + "'\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        << command;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int i = 0; i < 1000 && GetFileAttributesA(done.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(10);
    std::ifstream status(done);
    std::string code;
    std::getline(status, code);
    status.close();
    DeleteFileA(done.c_str());
    EXPECT_EQ(code, "0") << command;
}

} // namespace vantrim::testing
