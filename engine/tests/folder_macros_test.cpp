/*
 * Tests expandFolderMacros with the shell folders redirected into a TempFolder by
 * RedirectedShellFolders. The table kMacroCases gives each input, the folder the result should
 * begin with, and the tail that follows it. The first test also checks that the program-files
 * folder, missing at first, exists after the expansions. The second checks that a failed folder
 * lookup returns the text unchanged.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "engine/shell/folder_macros.h"
#include "engine/tests/redirected_shell_folders.h"
#include "formats/tests/temp_folder.h"

namespace vantrim {
namespace {

using testing::TempFolder;
using testing::RedirectedShellFolders;

enum class Folder { None, Documents, ProgramFiles };

struct MacroCase {
    const char* name;
    const char* text;
    // With None, the expected result is the tail alone.
    Folder folder;      // the folder the expansion begins with, None for text that stays as it is
    const char* tail;   // what follows the folder's trailing backslash
};

// The macro name matches in any case, and any text before the opening brace is dropped. The one
// character after the closing brace is dropped, so "{program files}Tools" gives "ools". Only the
// first macro expands. Blanks inside the braces, an unknown name, a closing brace first or no
// closing brace leave the text as it is.
const MacroCase kMacroCases[] = {
    {"documents", "{Personal Folder}\\Plans", Folder::Documents, "Plans"},
    {"drive before the macro", "D:{personal folder}\\Plans", Folder::Documents, "Plans"},
    {"prefix dropped", "abc{personal folder}\\x", Folder::Documents, "x"},
    {"program files alone", "{program files}", Folder::ProgramFiles, ""},
    {"brace next to last", "{program files}\\", Folder::ProgramFiles, ""},
    {"upper case", "{PROGRAM FILES}\\Tools", Folder::ProgramFiles, "Tools"},
    {"mixed case", "{pROGRAM fILES}\\Tools", Folder::ProgramFiles, "Tools"},
    {"character after brace dropped", "{program files}Tools", Folder::ProgramFiles, "ools"},
    {"first macro only", "{personal folder}\\a\\{program files}\\b", Folder::Documents, "a\\{program files}\\b"},
    {"blanks inside braces", "{ program files }\\Tools", Folder::None, "{ program files }\\Tools"},
    {"no macro", "{common}\\Tools", Folder::None, "{common}\\Tools"},
    {"closing brace first", "}{program files}", Folder::None, "}{program files}"},
    {"no closing brace", "{program files\\Tools", Folder::None, "{program files\\Tools"},
    {"no braces", "C:\\Vantrim\\Tools", Folder::None, "C:\\Vantrim\\Tools"},
    {"empty", "", Folder::None, ""},
};

TEST(FolderMacros, ExpandsTheFirstMacroAndCreatesAMissingFolder) {
    TempFolder dir;
    const std::string documents = dir / "Documents";
    const std::string programFiles = dir / "Programs";   // missing until the first expansion
    ASSERT_TRUE(CreateDirectoryA(documents.c_str(), nullptr));
    // The redirection lasts as long as `folders` does, which covers every case below.
    const RedirectedShellFolders folders(documents, programFiles);

    for (const MacroCase& c : kMacroCases) {
        SCOPED_TRACE(c.name);
        std::string expected;
        // The expected folder ends in a backslash, because the expansion supplies it in place of
        // the dropped character.
        if (c.folder == Folder::Documents) expected = documents + "\\";
        if (c.folder == Folder::ProgramFiles) expected = programFiles + "\\";
        EXPECT_EQ(expandFolderMacros(c.text), expected + c.tail);
    }
    // The program-files folder exists only if an expansion created it.
    const DWORD attributes = GetFileAttributesA(programFiles.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(FolderMacros, FailedFolderLookupLeavesTheTextUnchanged) {
    TempFolder dir;
    const std::string documents = dir / "Documents";
    ASSERT_TRUE(CreateDirectoryA(documents.c_str(), nullptr));
    dir.write("file", "x");
    // A folder below a file can be neither found nor created.
    const RedirectedShellFolders folders(documents, dir / "file\\Programs");
    EXPECT_EQ(expandFolderMacros("{program files}\\Tools"), "{program files}\\Tools");
}

} // namespace
} // namespace vantrim
