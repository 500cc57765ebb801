/*
 * Tests eraseFolderTree and eraseLoggingErrors against real folders inside a TempFolder. Each test
 * builds a small tree with makeTree, erases it, and checks the result on disk with present. The
 * tests check that a file held open makes the erase fail and survive. They check that a
 * 259-character path is erased, while a 260-character path or one with an embedded zero byte is
 * refused and left untouched. They also check that only an Error thrown by the step adds an
 * "ERROR:" line to the state's log.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "engine/shell/erase_folder.h"
#include "formats/error.h"
#include "formats/tests/temp_folder.h"

namespace vantrim {
namespace {

using testing::TempFolder;

// True for a file or a folder alike, since any successful attribute lookup counts.
bool present(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Tree\a.txt and Tree\Sub\b.txt.
std::string makeTree(const TempFolder& dir, const std::string& name) {
    const std::string tree = dir / name;
    // EXPECT rather than ASSERT, because a helper returning a value cannot use ASSERT; a failure
    // is recorded and the test goes on.
    EXPECT_TRUE(CreateDirectoryA(tree.c_str(), nullptr));
    EXPECT_TRUE(CreateDirectoryA((tree + "\\Sub").c_str(), nullptr));
    dir.write(name + "\\a.txt", "a");
    dir.write(name + "\\Sub\\b.txt", "b");
    return tree;
}

// Each char becomes one wide char, which holds only for the ASCII names used in these tests.
std::wstring longFormOf(const std::string& path) { return L"\\\\?\\" + std::wstring(path.begin(), path.end()); }

// A folder whose path is exactly `length` characters, two levels below dir. Beyond 248
// characters a folder can be made and removed only through the long-path form, which
// TempFolder does not use.
class FolderOfLength {
public:
    // The child's name gets length minus parent_.size() minus 1 characters, so parent + backslash
    // + child is exactly `length`; for example, a 180-character parent and length 259 give a
    // 78-character child. `length` must exceed parent_.size() + 1.
    FolderOfLength(const TempFolder& dir, char fill, std::size_t length)
        : parent_(dir / std::string(120, fill)), path_(parent_ + "\\" + std::string(length - parent_.size() - 1, fill)) {
        EXPECT_EQ(path_.size(), length);
        EXPECT_TRUE(CreateDirectoryA(parent_.c_str(), nullptr));
        EXPECT_TRUE(CreateDirectoryW(longFormOf(path_).c_str(), nullptr));
    }
    // The child is removed first, through the long form; the parent is short enough for the plain
    // call. Failures are ignored, so a folder the test already erased is fine.
    ~FolderOfLength() {
        RemoveDirectoryW(longFormOf(path_).c_str());
        RemoveDirectoryA(parent_.c_str());
    }
    // Not copyable, so that only one object removes the folders.
    FolderOfLength(const FolderOfLength&) = delete;
    FolderOfLength& operator=(const FolderOfLength&) = delete;
    const std::string& path() const { return path_; }

private:
    // parent_ is declared before path_, so it is initialised first; path_'s initialiser reads it.
    std::string parent_, path_;
};

TEST(EraseFolderTree, DeletesTheFolderWithEverythingBelowIt) {
    TempFolder dir;
    const std::string tree = makeTree(dir, "Tree");
    InstallState state;
    EXPECT_TRUE(eraseFolderTree(state, tree));
    EXPECT_FALSE(present(tree));
    // Only the tree goes; the folder holding it stays.
    EXPECT_TRUE(present(dir.path()));
    EXPECT_TRUE(state.log.empty());
}

TEST(EraseFolderTree, MissingFolderGivesFalse) {
    TempFolder dir;
    InstallState state;
    // A missing folder is a failure, but not an error that gets logged.
    EXPECT_FALSE(eraseFolderTree(state, dir / "Missing"));
    EXPECT_TRUE(state.log.empty());
}

TEST(EraseFolderTree, FileHeldOpenStaysAndGivesFalse) {
    TempFolder dir;
    const std::string tree = makeTree(dir, "Tree");
    const std::string held = tree + "\\Sub\\b.txt";
    // Share mode 0 lets no one else open or delete b.txt while the handle is open.
    HANDLE file = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    InstallState state;
    EXPECT_FALSE(eraseFolderTree(state, tree));
    // Closed only after the call, so that the erase sees the file held.
    CloseHandle(file);
    EXPECT_EQ(TempFolder::read(held), "b");
}

TEST(EraseFolderTree, PathsBeyond259CharactersOrWithAZeroByteAreRefused) {
    TempFolder dir;
    InstallState state;
    const FolderOfLength longest(dir, 'a', 259);
    const FolderOfLength tooLong(dir, 'b', 260);
    EXPECT_TRUE(eraseFolderTree(state, longest.path()));
    EXPECT_FALSE(present(longest.path()));
    EXPECT_FALSE(eraseFolderTree(state, tooLong.path()));
    // Checked through the long form, because the plain path of 260 characters cannot be looked up.
    EXPECT_NE(GetFileAttributesW(longFormOf(tooLong.path()).c_str()), INVALID_FILE_ATTRIBUTES);

    // Past the zero byte the shell would read a second folder to delete.
    const std::string first = makeTree(dir, "First");
    const std::string second = makeTree(dir, "Second");
    // The zero byte joins two real folders, so the test shows that neither was erased.
    EXPECT_FALSE(eraseFolderTree(state, first + std::string(1, '\0') + second));
    EXPECT_TRUE(present(first + "\\a.txt"));
    EXPECT_TRUE(present(second + "\\a.txt"));
    EXPECT_TRUE(state.log.empty());
}

TEST(EraseFolderTree, AnErrorOfTheStepIsLoggedAndGivesFalse) {
    InstallState state;
    state.log.clear();
    state.log.push_back(" Earlier line");
    // A thrown Error is caught, and its message is logged after the existing lines with the
    // "ERROR: " prefix.
    EXPECT_FALSE(eraseLoggingErrors(state, []() -> bool { throw Error("Access is denied"); }));
    EXPECT_EQ(state.log.lines(), (std::vector<std::string>{" Earlier line", "ERROR: Access is denied"}));
    EXPECT_TRUE(eraseLoggingErrors(state, [] { return true; }));
    EXPECT_FALSE(eraseLoggingErrors(state, [] { return false; }));
    // A step that returns true or false passes its result through and logs nothing.
    EXPECT_EQ(state.log.lines(), (std::vector<std::string>{" Earlier line", "ERROR: Access is denied"}));
}

} // namespace
} // namespace vantrim
