/*
 * Checks how checkFolder classes a folder and what whole path it resolves the folder to, and how
 * ownFolderBelow names a folder of its own below one that is refused. Each Row pairs a spelling
 * with the protection and whole path expected, and checkRows runs checkFolder on each row and
 * compares both. The spellings cover slashes, doubled separators, "." and "..", trailing dots,
 * "\\?\" and "\\.\" prefixes, UNC shares, short names, relative folders and shell folders moved
 * elsewhere, so one protected folder is expected to be recognised however it is written.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <vector>

#include "base/unique_resource.h"
#include "engine/shell/protected_folders.h"
#include "engine/tests/redirected_shell_folders.h"
#include "formats/tests/temp_folder.h"

namespace vantrim::testing {
namespace {

using P = FolderProtection;

// Compares protections as text so that a failing row prints a readable name; a value outside the
// four cases gives "?", which matches no row's name.
const char* nameOf(FolderProtection protection) {
    switch (protection) {
    case P::None: return "none";
    case P::DriveRoot: return "drive root";
    case P::SystemFolder: return "system folder";
    case P::HoldsSystemFolder: return "holds system folders";
    }
    return "?";
}

// GetEnvironmentVariableA returns the size it needs when the buffer is too small, and 0 when the
// variable is missing; both give an empty string here, and a missing variable also fails the
// check.
std::string environment(const char* name) {
    char value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
    EXPECT_GT(length, 0u) << name;
    return std::string(value, length < MAX_PATH ? length : 0);
}

// Uses the same length guard as environment: a name longer than the buffer gives an empty string.
std::string shortName(const std::string& path) {
    char name[MAX_PATH] = {};
    const DWORD length = GetShortPathNameA(path.c_str(), name, MAX_PATH);
    EXPECT_GT(length, 0u) << path;
    const std::string text(name, length < MAX_PATH ? length : 0);
    // Only a name that differs from the long one tests anything.
    EXPECT_NE(text, path);
    return text;
}

// One expected result: the folder as typed, the protection checkFolder should find, and the whole
// path it should resolve to.
struct Row {
    std::string folder;
    FolderProtection protection;
    std::string whole;   // empty: depends on the current drive
};

// Each failure is traced with its folder, so a long table still shows which spelling went wrong.
void checkRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE("folder \"" + row.folder + "\"");
        const FolderCheck check = checkFolder(row.folder);
        EXPECT_STREQ(nameOf(check.protection), nameOf(row.protection));
        // Letter case is the disk's, which is not the point here.
        if (!row.whole.empty()) {
            // A zero from lstrcmpiA means the two paths are equal apart from letter case.
            EXPECT_EQ(lstrcmpiA(check.whole.c_str(), row.whole.c_str()), 0) << check.whole;
        }
    }
}

// Every spelling of a root resolves to one whole path. For example, "C:\Program Files\.." climbs
// back to "C:\", and "\\?\UNC\server\share" loses its prefix to "\\server\share". A drive root
// keeps its backslash, and a share root has none.
TEST(ProtectedFolders, DriveRootsInEverySpelling) {
    checkRows({
        {"C:\\", P::DriveRoot, "C:\\"},
        {"C:", P::DriveRoot, "C:\\"},   // the install writes C: + "\" + name
        {"c:", P::DriveRoot, "C:\\"},
        {"C:\\\\", P::DriveRoot, "C:\\"},
        {"C:/", P::DriveRoot, "C:\\"},
        {"C:\\Program Files\\..", P::DriveRoot, "C:\\"},
        {"C:\\Program Files\\..\\", P::DriveRoot, "C:\\"},
        {"\\\\?\\C:\\", P::DriveRoot, "C:\\"},
        {"\\\\.\\C:\\", P::DriveRoot, "C:\\"},
        {"D:\\", P::DriveRoot, "D:\\"},
        {"z:\\", P::DriveRoot, "Z:\\"},
        {"\\\\server\\share", P::DriveRoot, "\\\\server\\share"},
        {"\\\\server\\share\\", P::DriveRoot, "\\\\server\\share"},
        {"\\\\Server\\Share\\sub\\..", P::DriveRoot, "\\\\Server\\Share"},
        {"\\\\server\\share\\\\", P::DriveRoot, "\\\\server\\share"},
        {"\\\\?\\UNC\\server\\share", P::DriveRoot, "\\\\server\\share"},
        {"", P::DriveRoot, ""},     // files go to "\" + name: the current drive's root
        {"\\", P::DriveRoot, ""},
    });
}

// The short names are read from the disk at run time, so the rows do not depend on how the volume
// shortened them. "C:\Program Files." loses its trailing dot as Windows paths do. The last three
// rows hold system folders without being one themselves.
TEST(ProtectedFolders, SystemFoldersInEverySpelling) {
    const std::string profile = environment("USERPROFILE");
    const std::string programFiles = "C:\\Program Files";
    const std::string shortProgramFiles = shortName(programFiles);
    const std::string shortX86 = shortName("C:\\Program Files (x86)");
    checkRows({
        {"C:\\Program Files", P::SystemFolder, programFiles},
        {"c:\\PROGRAM FILES", P::SystemFolder, programFiles},
        {"C:\\Program Files\\", P::SystemFolder, programFiles},
        {"C:\\Program Files\\\\", P::SystemFolder, programFiles},
        {"C:/Program Files/", P::SystemFolder, programFiles},
        {"C:\\Program Files\\.", P::SystemFolder, programFiles},
        {"C:\\Program Files.", P::SystemFolder, programFiles},
        {"C:\\Program Files\\Vantrim\\..", P::SystemFolder, programFiles},
        {"C:\\Windows\\..\\Program Files", P::SystemFolder, programFiles},
        {"\\\\?\\C:\\Program Files", P::SystemFolder, programFiles},
        {shortProgramFiles, P::SystemFolder, programFiles},
        {shortProgramFiles + "\\", P::SystemFolder, programFiles},
        {shortProgramFiles + "\\Common Files", P::SystemFolder, "C:\\Program Files\\Common Files"},
        {shortX86, P::SystemFolder, "C:\\Program Files (x86)"},
        {"C:\\Program Files (x86)", P::SystemFolder, "C:\\Program Files (x86)"},
        {"C:\\Program Files\\Common Files", P::SystemFolder, "C:\\Program Files\\Common Files"},
        {"C:\\Program Files (x86)\\Common Files", P::SystemFolder, "C:\\Program Files (x86)\\Common Files"},
        {"C:\\Windows", P::SystemFolder, "C:\\Windows"},
        {"c:\\windows\\SYSTEM32\\", P::SystemFolder, "C:\\Windows\\System32"},
        {"C:\\ProgramData", P::SystemFolder, "C:\\ProgramData"},
        {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu", P::SystemFolder,
         "C:\\ProgramData\\Microsoft\\Windows\\Start Menu"},
        {"C:\\Users", P::SystemFolder, "C:\\Users"},
        {profile, P::SystemFolder, profile},
        {profile + "\\Desktop", P::SystemFolder, profile + "\\Desktop"},
        {profile + "\\Documents\\", P::SystemFolder, profile + "\\Documents"},
        {profile + "\\Downloads", P::SystemFolder, profile + "\\Downloads"},
        {profile + "\\AppData\\Roaming", P::SystemFolder, profile + "\\AppData\\Roaming"},
        {profile + "\\AppData\\Local", P::SystemFolder, profile + "\\AppData\\Local"},
        {profile + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu", P::SystemFolder,
         profile + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"},
        // Folders that hold system folders: erasing one erases those with it.
        {profile + "\\AppData", P::HoldsSystemFolder, profile + "\\AppData"},
        {profile + "\\AppData\\Roaming\\Microsoft", P::HoldsSystemFolder, profile + "\\AppData\\Roaming\\Microsoft"},
        {"C:\\ProgramData\\Microsoft", P::HoldsSystemFolder, "C:\\ProgramData\\Microsoft"},
    });
}

// "C:\Program" and "C:\Program Files x" are allowed, so matching goes by whole path parts and not
// by the text's prefix. A folder that climbs out of a system folder with ".." is judged by where
// it ends up.
TEST(ProtectedFolders, AFolderOfItsOwnBelowThemIsAllowed) {
    const std::string profile = environment("USERPROFILE");
    const std::string shortProgramFiles = shortName("C:\\Program Files");
    checkRows({
        {"C:\\Program Files\\Vantrim", P::None, "C:\\Program Files\\Vantrim"},
        {"C:\\Program Files\\Vantrim\\", P::None, "C:\\Program Files\\Vantrim"},
        {"c:\\program files\\vantrim", P::None, "C:\\Program Files\\vantrim"},
        {shortProgramFiles + "\\Vantrim", P::None, "C:\\Program Files\\Vantrim"},
        {"C:\\Program Files (x86)\\Vantrim", P::None, "C:\\Program Files (x86)\\Vantrim"},
        {"C:\\Program Files\\Common Files\\Vantrim", P::None, "C:\\Program Files\\Common Files\\Vantrim"},
        {"C:\\Program Files\\Vantrim\\..\\Other", P::None, "C:\\Program Files\\Other"},
        {"C:\\Program", P::None, "C:\\Program"},
        {"C:\\Program Files x", P::None, "C:\\Program Files x"},
        {"C:\\Vantrim", P::None, "C:\\Vantrim"},
        {"C:\\Windows\\..\\Vantrim", P::None, "C:\\Vantrim"},
        {"\\\\server\\share\\Vantrim", P::None, "\\\\server\\share\\Vantrim"},
        {"\\\\?\\UNC\\server\\share\\Vantrim", P::None, "\\\\server\\share\\Vantrim"},
        {profile + "\\Documents\\Vantrim", P::None, profile + "\\Documents\\Vantrim"},
        {profile + "\\AppData\\Local\\Vantrim", P::None, profile + "\\AppData\\Local\\Vantrim"},
    });
}

// The current folder is process-wide, so it is put back by ScopeExit even when the ASSERT below
// ends the test early.
TEST(ProtectedFolders, ARelativeFolderIsTakenFromTheCurrentFolder) {
    char before[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, before);
    const ScopeExit restore([&] { SetCurrentDirectoryA(before); });
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Program Files"));
    checkRows({
        {".", P::SystemFolder, "C:\\Program Files"},
        {"Vantrim", P::None, "C:\\Program Files\\Vantrim"},
        {"..", P::DriveRoot, "C:\\"},
        {"C:", P::DriveRoot, "C:\\"},   // not the current folder of drive C: the install writes C:\name
        {"\\", P::DriveRoot, ""},
    });
}

// The system's folders are the shell's, wherever it keeps them: moved ones are found where
// they are now.
TEST(ProtectedFolders, TheSystemFoldersAreAskedOfTheShell) {
    // Both folders are made before the redirection points the shell's documents and program files
    // folders at them; the redirection lasts until folders goes at the end of the test.
    TempFolder dir;
    std::filesystem::create_directories(dir / "Documents");
    std::filesystem::create_directories(dir / "Programs");
    const RedirectedShellFolders folders(dir / "Documents", dir / "Programs");
    checkRows({
        {dir / "Programs", P::SystemFolder, dir / "Programs"},
        {dir / "Documents", P::SystemFolder, dir / "Documents"},
        {shortName(dir / "Documents"), P::SystemFolder, dir / "Documents"},
        {dir.path(), P::HoldsSystemFolder, dir.path()},
        {dir / "Programs\\Vantrim", P::None, dir / "Programs\\Vantrim"},
        {dir / "Other", P::None, dir / "Other"},
    });
}

// The own folder is the refused folder plus the default folder's last part. For example, "C:\"
// with default "D:Planner" gives "C:\Planner". "Vantrim" is used instead when there is no default,
// when the default's last part is a drive root or a system folder, or when the result would itself
// be a system folder: profile plus "Documents" would be one, so the profile gets "Vantrim".
TEST(ProtectedFolders, TheOwnFolderIsNamedLikeTheDefaultFolder) {
    const std::string profile = environment("USERPROFILE");
    const struct {
        const char* name;
        std::string folder, defaultFolder, own;
    } cases[] = {
        {"default's last part", "C:\\Program Files", "C:\\Program Files\\Ship Planner", "C:\\Program Files\\Ship Planner"},
        {"trailing backslash", "C:\\Program Files\\", "D:\\Tools\\Ship Planner\\", "C:\\Program Files\\Ship Planner"},
        {"drive root", "C:\\", "C:\\Program Files\\Vantrim", "C:\\Vantrim"},
        {"share root", "\\\\server\\share", "C:\\Program Files\\Vantrim", "\\\\server\\share\\Vantrim"},
        {"drive and name", "C:\\", "D:Planner", "C:\\Planner"},
        {"no default folder", "C:\\Program Files", "", "C:\\Program Files\\Vantrim"},
        {"default folder a drive root", "C:\\Program Files", "D:\\", "C:\\Program Files\\Vantrim"},
        {"default folder a system folder", "D:\\", "C:\\Program Files\\", "D:\\Vantrim"},
        {"own folder would be a system folder", profile, "D:\\Documents", profile + "\\Vantrim"},
    };
    // The trace names the case, so a failing one can be told apart from the others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ownFolderBelow(c.folder, c.defaultFolder), c.own);
    }
}

} // namespace
} // namespace vantrim::testing
