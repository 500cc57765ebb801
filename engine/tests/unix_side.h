#pragma once
// The tests run under Wine: a few of them act on a folder from Wine's Unix side, as a program
// that the system's sharing rules do not bind could (another system sharing the folder).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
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

// Runs a shell command on the Unix side and waits for its end.
inline void unixShell(const std::string& command) {
    std::string line = "/bin/sh -c \"" + command + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        << command;
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0) << command;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

} // namespace vantrim::testing
