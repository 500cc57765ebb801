// The program carries zlib inside: a vendor ships SETUP.EXE with no DLL beside it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace vantrim::ui {
namespace {

// The DLLs named in this program's import table, in lower case.
std::vector<std::string> importedDlls() {
    // GetModuleHandleA(nullptr) gives the running program's image base; the headers are read in
    // place, with every RVA taken as an offset from it.
    const auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // e_lfanew is the offset from the base to the PE headers, past the DOS stub.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::string> names;
    // The import descriptors end with an all-zero entry, so the loop stops at the first Name of
    // zero.
    for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name; ++entry) {
        std::string name = reinterpret_cast<const char*>(base + entry->Name);
        // Lowered so the checks below match whatever case the import table holds; the unsigned
        // char keeps tolower defined for bytes above 127.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        names.push_back(name);
    }
    return names;
}

TEST(StaticLink, TheProgramImportsOnlySystemDllsAndNoZlib) {
    const auto names = importedDlls();
    // Finding kernel32.dll shows the table was read at all; an empty list would pass every check
    // below.
    EXPECT_NE(std::find(names.begin(), names.end(), "kernel32.dll"), names.end());
    for (const std::string& name : names) {
        // Substring checks also catch versioned names of the zlib and GCC runtime DLLs.
        EXPECT_EQ(name.find("zlib"), std::string::npos) << name;
        EXPECT_EQ(name.find("libz"), std::string::npos) << name;
        EXPECT_EQ(name.find("libstdc++"), std::string::npos) << name;
        EXPECT_EQ(name.find("libgcc"), std::string::npos) << name;
        EXPECT_EQ(name.find("libwinpthread"), std::string::npos) << name;
    }
}

} // namespace
} // namespace vantrim::ui
