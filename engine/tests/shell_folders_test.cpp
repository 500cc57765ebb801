#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include "engine/shell/shell_folders.h"
#include "formats/error.h"

namespace vantrim {
namespace {

// The test only reads where the desktop is; it never writes there.
TEST(SpecialFolders, DesktopFolderReplacesThePathWithTheDesktopsPath) {
    char desktop[MAX_PATH + 1] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop), S_OK);
    std::string path = "a longer text than any folder path of the desktop, which the path replaces whole";
    desktopFolder(nullptr, path);
    EXPECT_EQ(path, desktop);
}

// My Computer has no file-system path; 0x7F names no folder at all, so there is no list.
TEST(SpecialFolders, FolderWithoutAFileSystemPathRaisesAndLeavesThePath) {
    for (const int folderId : {CSIDL_DRIVES, 0x7F}) {
        SCOPED_TRACE(folderId);
        std::string path = "before";
        try {
            specialFolderPath(nullptr, folderId, path);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), "SHGetPathFromIDList failed : invalid pidl");
        }
        EXPECT_EQ(path, "before");
    }
}

} // namespace
} // namespace vantrim
