/*
 * Tests createShortcut by writing .lnk files and reading them back through the shell's own link
 * object. Each test that writes a link first opens a COM apartment on its thread with
 * ComApartment, because both readLink and createShortcut create the shell link class. The last
 * test runs createShortcut on a fresh thread without COM and checks the error text. readLink loads
 * the link through IPersistFile and copies four of its fields into LinkFields, which compares all
 * four at once and prints itself when a check fails.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <thread>

#include "engine/shell/com_ptr.h"
#include "engine/shell/shortcut.h"
#include "formats/error.h"
#include "formats/tests/temp_folder.h"
#include "formats/win32/system_error.h"

namespace vantrim {
namespace {

using testing::TempFolder;

class ComApartment {
public:
    // SUCCEEDED counts S_FALSE as success too, and each successful call needs its own
    // CoUninitialize; a failed call must not be balanced.
    ComApartment() : initialised_(SUCCEEDED(CoInitialize(nullptr))) {}
    ~ComApartment() {
        if (initialised_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool initialised() const { return initialised_; }

private:
    bool initialised_;
};

struct LinkFields {
    std::string target, workingFolder, arguments, description;
    // The defaulted == compares all four strings, so one EXPECT_EQ checks the whole link.
    bool operator==(const LinkFields&) const = default;
};

// gtest finds PrintTo by argument-dependent lookup in this namespace, so a failed comparison shows
// the fields as text instead of raw bytes.
void PrintTo(const LinkFields& f, std::ostream* out) {
    *out << "{target \"" << f.target << "\", working folder \"" << f.workingFolder << "\", arguments \""
         << f.arguments << "\", description \"" << f.description << "\"}";
}

std::wstring wideOf(const std::string& text) {
    // In CP_ACP a byte never becomes more than one UTF-16 unit, so the byte count is enough room;
    // resize then trims to the count that MultiByteToWideChar returns, which is 0, and so an empty
    // string, if conversion fails.
    std::wstring wide(text.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                    static_cast<int>(wide.size())));
    return wide;
}

// Reads a link file back through the shell's own link object.
LinkFields readLink(const std::string& linkPath) {
    void* raw = nullptr;
    // Expectations rather than assertions, because the function returns a value; on failure it
    // returns empty fields, so the caller's comparison fails as well.
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &raw), S_OK);
    const ComPtr<IShellLinkA> link(static_cast<IShellLinkA*>(raw));
    if (!link) return {};
    // Cleared so that a failed QueryInterface cannot leave the link object's pointer to be wrapped
    // a second time.
    raw = nullptr;
    EXPECT_EQ(link.get()->QueryInterface(IID_IPersistFile, &raw), S_OK);
    const ComPtr<IPersistFile> file(static_cast<IPersistFile*>(raw));
    if (!file) return {};
    EXPECT_EQ(file.get()->Load(wideOf(linkPath).c_str(), STGM_READ), S_OK);

    LinkFields fields;
    // INFOTIPSIZE is larger than MAX_PATH; the path and working folder are read with a MAX_PATH
    // limit, while the arguments and description use the full buffer.
    char buffer[INFOTIPSIZE] = {};
    // SLGP_RAWPATH returns the target as stored, without expanding environment variables.
    link.get()->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH);
    fields.target = buffer;
    link.get()->GetWorkingDirectory(buffer, MAX_PATH);
    fields.workingFolder = buffer;
    link.get()->GetArguments(buffer, INFOTIPSIZE);
    fields.arguments = buffer;
    link.get()->GetDescription(buffer, INFOTIPSIZE);
    fields.description = buffer;
    return fields;
}

TEST(Shortcut, WritesTheLinkAndReplacesItOnASecondCall) {
    const ComApartment com;
    ASSERT_TRUE(com.initialised());
    TempFolder dir;
    ASSERT_TRUE(CreateDirectoryA((dir / "App").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((dir / "Tools").c_str(), nullptr));
    const std::string program = dir.write("App\\Planner.exe", "MZ");
    const std::string tool = dir.write("Tools\\Tool.exe", "MZ");
    const std::string link = dir / "Planner.lnk";

    createShortcut(link, program, "-open last", "Ship planner");
    // The working folder is expected to be the program's own folder, with a trailing backslash.
    EXPECT_EQ(readLink(link), (LinkFields{program, dir / "App\\", "-open last", "Ship planner"}));

    // The second call on the same path replaces the whole link, so the arguments and description
    // of the first call do not survive.
    createShortcut(link, tool, "", "");
    EXPECT_EQ(readLink(link), (LinkFields{tool, dir / "Tools\\", "", ""}));
}

TEST(Shortcut, LinkThatCannotBeWrittenIsNotReported) {
    const ComApartment com;
    ASSERT_TRUE(com.initialised());
    TempFolder dir;
    const std::string program = dir.write("Planner.exe", "MZ");
    // The Missing folder is never created, so saving fails; createShortcut swallows that, and no
    // file appears.
    const std::string link = dir / "Missing\\Planner.lnk";
    EXPECT_NO_THROW(createShortcut(link, program, "", ""));
    EXPECT_EQ(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A fresh thread has no COM, so the shell link object cannot be had there.
TEST(Shortcut, WithoutComTheErrorNamesTheFailureAndTheClass) {
    TempFolder dir;
    const std::string program = dir.write("Planner.exe", "MZ");
    std::string message;
    // The lambda captures by reference, and join comes before message is read; if no Error is
    // thrown, message stays empty and the comparison fails.
    std::thread([&] {
        try {
            createShortcut(dir / "Planner.lnk", program, "", "");
        } catch (const Error& e) {
            message = e.message();
        }
    }).join();
    EXPECT_EQ(message, win32::systemErrorText(static_cast<DWORD>(CO_E_NOTINITIALIZED)) +
                           ", ClassID: {00021401-0000-0000-C000-000000000046}");
    EXPECT_EQ(GetFileAttributesA((dir / "Planner.lnk").c_str()), INVALID_FILE_ATTRIBUTES);
}

} // namespace
} // namespace vantrim
