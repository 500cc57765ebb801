/*
 * Tests the path helpers against a TempFolder. folderExists and fileExists must tell files from
 * folders, including trailing backslashes, missing parents, wildcard characters and empty text.
 * forceFolders must create a chain of missing parents, succeed without work on drive roots and
 * short texts, fail below a file, and throw Error on an empty path. folderPart must cut a path
 * after its last backslash or colon.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "engine/shell/file_system.h"
#include "engine/shell/folder_part.h"
#include "formats/error.h"
#include "formats/tests/temp_folder.h"

namespace vantrim {
namespace {

using testing::TempFolder;

// Built on the Win32 call directly, so these checks do not depend on the code under test.
bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(FileSystem, FolderExistsAndFileExistsTellFilesFromFolders) {
    TempFolder dir;
    dir.write("file.txt", "x");
    ASSERT_TRUE(CreateDirectoryA((dir / "Sub").c_str(), nullptr));
    struct Case {
        std::string path;
        bool folder, file;
    };
    const Case cases[] = {
        {dir / "file.txt", false, true},
        {dir / "Sub", true, false},
        {dir / "Sub\\", true, false},
        {dir / "missing.txt", false, false},
        {dir / "missing\\x.txt", false, false},
        {dir / "in*valid", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(folderExists(c.path), c.folder);
        EXPECT_EQ(fileExists(c.path), c.file);
    }
}

TEST(FileSystem, FileHeldOpenWithoutSharingExists) {
    TempFolder dir;
    const std::string path = dir.write("held.txt", "x");
    // Share mode 0 blocks every other open, so fileExists must answer without opening the file.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fileExists(path));
    EXPECT_FALSE(folderExists(path));
    CloseHandle(held);
}

TEST(FileSystem, ForceFoldersCreatesTheMissingParentsFirst) {
    TempFolder dir;
    ASSERT_TRUE(CreateDirectoryA((dir / "a").c_str(), nullptr));
    // Only "a" exists, so b, c and d are all made; the repeated call on existing folders must also
    // return true.
    EXPECT_TRUE(forceFolders(dir / "a\\b\\c\\d\\"));
    EXPECT_TRUE(isFolder(dir / "a\\b"));
    EXPECT_TRUE(isFolder(dir / "a\\b\\c"));
    EXPECT_TRUE(isFolder(dir / "a\\b\\c\\d"));
    EXPECT_TRUE(forceFolders(dir / "a\\b\\c\\d"));
}

TEST(FileSystem, ForceFoldersOnDrivesAndShortTextsSucceedsWithoutWork) {
    for (const char* path : {"C:\\", "C:", "ab", "x\\"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(forceFolders(path));
    }
    EXPECT_FALSE(isFolder("ab"));
    EXPECT_FALSE(isFolder("x"));
}

TEST(FileSystem, ForceFoldersBelowAFileFails) {
    TempFolder dir;
    dir.write("file.txt", "x");
    // A folder cannot be made below a file, so the call returns false rather than throwing.
    EXPECT_FALSE(forceFolders(dir / "file.txt\\Sub"));
    EXPECT_FALSE(isFolder(dir / "file.txt\\Sub"));
}

TEST(FileSystem, ForceFoldersOnAnEmptyPathRaises) {
    try {
        forceFolders("");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Unable to create directory");
    }
}

TEST(FileSystem, FolderPartEndsAtTheLastBackslashOrColon) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Vantrim\\Planner.exe", "C:\\Vantrim\\"},
        {"C:\\Vantrim\\", "C:\\Vantrim\\"},
        {"C:Planner.exe", "C:"},
        {"\\\\server\\share\\Planner.exe", "\\\\server\\share\\"},
        {"Planner.exe", ""},
        {"", ""},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(folderPart(path), folder) << path;
}

} // namespace
} // namespace vantrim
