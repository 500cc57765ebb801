/*
 * Checks the key and backup path made from a folder text. Only the letters A to Z fold their case,
 * and a forward slash counts as a backslash. A trailing backslash, a name in braces, or the case
 * of a byte from 0x80 up each give a different key.
 */
#include <gtest/gtest.h>

#include "formats/archive_name.h"

namespace vantrim {
namespace {

TEST(ArchiveName, KeysAndPaths) {
    const struct {
        const char* text;
        const char* path;
    } cases[] = {
        {"abc", "c:\\VantrimBackup01247B68.vtb"},
        {"ABC", "c:\\VantrimBackup01247B68.vtb"},
        {"", "c:\\VantrimBackup00000000.vtb"},
    };
    // The text is streamed after a failed check, so the case that broke is named.
    for (const auto& c : cases) EXPECT_EQ(archivePathFor(c.text), c.path) << c.text;
}

TEST(ArchiveName, OnlyLettersAToZFoldCase) {
    EXPECT_EQ(archiveKey("C:\\Data\\X"), archiveKey("c:\\data\\x"));
    EXPECT_NE(archiveKey("c:\\data\\x"), archiveKey("c:\\data\\x\\"));
    EXPECT_NE(archiveKey("{program files}\\Vantrim"), archiveKey("C:\\Program Files\\Vantrim"));
    EXPECT_NE(archiveKey("\xC9"), archiveKey("\xE9"));   // E acute is left as it is
    // Bytes from 0x80 up count as unsigned.
    EXPECT_EQ(archivePathFor("\xFF"), "c:\\VantrimBackup00FE8778.vtb");
}

TEST(ArchiveName, ForwardSlashesCountAsBackslashes) {
    EXPECT_EQ(archivePathFor("C:/Tools/Vantrim"), archivePathFor("C:\\Tools\\Vantrim"));
    EXPECT_EQ(archivePathFor("a/b"), archivePathFor("A\\B"));
    EXPECT_NE(archiveKey("C:/Tools/Vantrim"), archiveKey("C:\\Tools\\Vantrim\\"));
}

} // namespace
} // namespace vantrim
