/*
 * Tests the extract plan: relativePath splits a stored name into path parts or gives a refusal
 * reason; planPackage and planBackup turn package entries or backup records into planned files
 * with a label, parts, index and stamp, filtered by a Selection of patterns; and
 * requireDistinctTargets refuses two planned files that land at one place. Planning and the
 * distinctness check report a failure by throwing an error whose text ends in "; nothing was
 * written", which errorOf returns, giving "(no error)" when nothing is thrown.
 */
#include <gtest/gtest.h>

#include "formats/tests/error_of.h"
#include "tools/vtzpack/extract_plan.h"

namespace vantrim::vtzpack {
namespace {

using vantrim::testing::errorOf;
using Parts = std::vector<std::string>;

// Either separator splits a name, a doubled separator gives no empty part, and names close to
// refused ones pass: leading dots, "COM10", and bytes above 0x7F kept as given.
TEST(ExtractPlan, RelativePathsSplitIntoComponents) {
    const struct {
        const char* text;
        Parts parts;
    } cases[] = {
        {"a.txt", {"a.txt"}},
        {"bin\\data\\x.db", {"bin", "data", "x.db"}},
        {"bin/data\\x.db", {"bin", "data", "x.db"}},
        {"bin\\\\x", {"bin", "x"}},          // two separators count as one
        {"...x", {"...x"}},
        {"con-fig\\COM10", {"con-fig", "COM10"}},
        {"F\xF8r \xE9t\xE9", {"F\xF8r \xE9t\xE9"}},
    };
    for (const auto& c : cases) {
        const RelativePath path = relativePath(c.text);
        EXPECT_FALSE(path.refusal.has_value()) << c.text << ": " << path.refusal.value_or("");
        EXPECT_EQ(path.parts, c.parts) << c.text;
    }
}

// Each name is checked for the reason it is refused. "c:\\x" gives the colon rather than an
// absolute name, and "..." is refused for its trailing dot rather than as a "..", so the wording
// shows which rule fires for each input.
TEST(ExtractPlan, UnsafeNamesAreRefusedWithTheirReason) {
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "an empty name"},
        {"\\Windows\\x", "an absolute name"},
        {"/etc/passwd", "an absolute name"},
        {"\\\\server\\share\\x", "an absolute name"},
        {"bin\\", "an empty file name"},
        {"..\\x", "a \"..\" folder"},
        {"bin\\..\\..\\x", "a \"..\" folder"},
        {"c:\\x", "a colon"},
        {"C:x", "a colon"},
        {"x.txt:stream", "a colon"},
        {"bin\\LPT1.txt", "the device name \"LPT1.txt\""},
        {".\\x", "a \".\" folder"},
        {"x.", "the name \"x.\" ends in a dot or a blank, which Windows drops"},
        {"bin \\x", "the name \"bin \" ends in a dot or a blank, which Windows drops"},
        {"...", "the name \"...\" ends in a dot or a blank, which Windows drops"},
        {"a?.txt", "the character ?, which Windows does not allow in names"},
        {"a*", "the character *, which Windows does not allow in names"},
        {"a<b", "the character <, which Windows does not allow in names"},
        {"a|b", "the character |, which Windows does not allow in names"},
        {"a\"b", "the character \", which Windows does not allow in names"},
        {"a\tb", "the control character 0x09"},
        {std::string("a\0b", 3), "the control character 0x00"},
    };
    for (const auto& c : cases) {
        const RelativePath path = relativePath(c.text);
        // value_or makes an accepted name show as "(safe)" in the failure message rather than
        // throw on an empty optional.
        EXPECT_EQ(path.refusal.value_or("(safe)"), c.reason) << c.text;
        EXPECT_TRUE(path.parts.empty()) << c.text;
    }
}

// A non-default stamp of 7 lets a test see the stamp carried through to the planned file.
PackageEntry entry(std::string folder, std::string name, std::uint32_t stamp = 7) { return {0, folder, name, stamp, {}}; }

std::vector<std::string> labelsOf(const std::vector<PlannedFile>& files) {
    std::vector<std::string> labels;
    for (const PlannedFile& f : files) labels.push_back(f.label);
    return labels;
}

// The labels show that the "BaseFolder" and "basepath" entries are labelled by name alone.
// Patterns ignore case, take "/" as "\\", let "?" stand for one letter and "*" run across
// separators, as "BIN\\*" matching bin\\data\\ships.db shows. A pattern given twice still selects
// an entry once.
TEST(ExtractPlan, PackageEntriesSelectedByFolderAndName) {
    Package package;
    package.entries = {entry("BaseFolder", "Setup.ini"), entry("bin", "Vantrim.exe"), entry("bin\\data", "ships.db"),
                       entry("", "readme.txt"), entry("basepath", "bin.txt")};
    const struct {
        std::vector<std::string> patterns;
        std::vector<std::string> labels;
    } cases[] = {
        {{}, {"entry 1 of 5 \"Setup.ini\"", "entry 2 of 5 \"bin\\Vantrim.exe\"", "entry 3 of 5 \"bin\\data\\ships.db\"",
              "entry 4 of 5 \"readme.txt\"", "entry 5 of 5 \"bin.txt\""}},
        {{"BIN\\*"}, {"entry 2 of 5 \"bin\\Vantrim.exe\"", "entry 3 of 5 \"bin\\data\\ships.db\""}},
        {{"bin/?antrim.EXE", "setup.ini"}, {"entry 1 of 5 \"Setup.ini\"", "entry 2 of 5 \"bin\\Vantrim.exe\""}},
        {{"*.db", "*.db"}, {"entry 3 of 5 \"bin\\data\\ships.db\""}},
        {{"bin*"}, {"entry 2 of 5 \"bin\\Vantrim.exe\"", "entry 3 of 5 \"bin\\data\\ships.db\"", "entry 5 of 5 \"bin.txt\""}},
    };
    for (const auto& c : cases) {
        Selection selection(c.patterns);
        EXPECT_EQ(labelsOf(planPackage(package, selection)), c.labels) << ::testing::PrintToString(c.patterns);
    }
    // With no patterns every entry is planned in package order; index counts from 0 while the
    // label counts from 1, so entry 3 has index 2.
    const std::vector<PlannedFile> files = [&] {
        Selection all({});
        return planPackage(package, all);
    }();
    EXPECT_EQ(files[0].parts, Parts{"Setup.ini"});
    EXPECT_EQ(files[2].parts, (Parts{"bin", "data", "ships.db"}));
    EXPECT_EQ(files[2].index, 2u);
    EXPECT_EQ(files[2].stamp, 7u);

    // Every pattern must select something: "*.db" matches but "*.dll" does not, so the plan fails
    // naming the unused pattern.
    Selection unused({"*.db", "*.dll"});
    EXPECT_EQ(errorOf([&] { planPackage(package, unused); }), "no entry matches \"*.dll\"; nothing was written");
}

// The ".." entry fails the whole plan only while it is selected; a pattern that leaves it out
// plans the other entry alone.
TEST(ExtractPlan, UnsafeEntriesRefusedOnlyWhenSelected) {
    Package package;
    package.entries = {entry("", "fine.txt"), entry("..", "evil.txt")};
    Selection all({});
    EXPECT_EQ(errorOf([&] { planPackage(package, all); }),
              "entry 2 of 2 \"..\\evil.txt\" is refused (a \"..\" folder); nothing was written");
    Selection fine({"fine.txt"});
    EXPECT_EQ(planPackage(package, fine).size(), 1u);
}

// The archive's folder gives the same parts with or without a trailing separator, and a record
// label gives its number and full stored name with no "of" count.
TEST(ExtractPlan, BackupRecordsBelowTheFolderField) {
    const std::vector<BackupRecordHeader> records = {
        {"c:\\Vantrim\\bin\\x.dll", 1, 0}, {"c:\\Vantrim\\readme.txt", 2, 0}, {"c:\\Vantrim\\bin\\data\\y.db", 3, 0}};
    for (const char* folder : {"c:\\Vantrim", "c:\\Vantrim\\"}) {
        Selection all({});
        const std::vector<PlannedFile> files = planBackup(folder, records, all);
        ASSERT_EQ(files.size(), 3u) << folder;
        EXPECT_EQ(files[0].parts, (Parts{"bin", "x.dll"}));
        EXPECT_EQ(files[0].label, "record 1 \"c:\\Vantrim\\bin\\x.dll\"");
        EXPECT_EQ(files[2].parts, (Parts{"bin", "data", "y.db"}));
        EXPECT_EQ(files[2].stamp, 3u);
        Selection bin({"bin\\*"});
        EXPECT_EQ(labelsOf(planBackup(folder, records, bin)),
                  (std::vector<std::string>{"record 1 \"c:\\Vantrim\\bin\\x.dll\"", "record 3 \"c:\\Vantrim\\bin\\data\\y.db\""}));
    }
    // A record must lie strictly below the folder at a separator boundary: "c:\\VantrimX" only
    // begins alike, and the folder itself is refused. A doubled separator after the folder leaves
    // a part starting with a separator, refused as an absolute name.
    const struct {
        const char* name;
        const char* error;
    } cases[] = {
        {"c:\\Other\\x.dll", "record 2 \"c:\\Other\\x.dll\" is refused (it is not below the archive's folder \"c:\\Vantrim\")"},
        {"c:\\VantrimX\\x.dll", "record 2 \"c:\\VantrimX\\x.dll\" is refused (it is not below the archive's folder \"c:\\Vantrim\")"},
        {"c:\\Vantrim\\", "record 2 \"c:\\Vantrim\\\" is refused (it is not below the archive's folder \"c:\\Vantrim\")"},
        {"c:\\Vantrim", "record 2 \"c:\\Vantrim\" is refused (it is not below the archive's folder \"c:\\Vantrim\")"},
        {"c:\\Vantrim\\..\\x.dll", "record 2 \"c:\\Vantrim\\..\\x.dll\" is refused (a \"..\" folder)"},
        {"c:\\Vantrim\\\\x.dll", "record 2 \"c:\\Vantrim\\\\x.dll\" is refused (an absolute name)"},
        {"c:\\Vantrim\\d:x", "record 2 \"c:\\Vantrim\\d:x\" is refused (a colon)"},
    };
    for (const auto& c : cases) {
        Selection all({});
        EXPECT_EQ(errorOf([&] { planBackup("c:\\Vantrim", {records[0], {c.name, 0, 0}}, all); }),
                  std::string(c.error) + "; nothing was written");
    }
    // A pattern that leaves out a record outside the folder leaves it alone.
    Selection readme({"readme.txt"});
    EXPECT_EQ(planBackup("c:\\Vantrim", {records[1], {"c:\\Other\\x.dll", 0, 0}}, readme).size(), 1u);
}

// The second flag folds case and the third is --force: bin\\a.txt and BIN\\A.TXT clash only when
// case is folded, and force then lets entry 3 replace entry 1.
TEST(ExtractPlan, TwoFilesAtOnePlace) {
    const auto plan = [](std::vector<PackageEntry> entries) {
        Package package;
        package.entries = std::move(entries);
        Selection all({});
        return planPackage(package, all);
    };
    const auto same = plan({entry("bin", "a.txt"), entry("", "b.txt"), entry("BIN", "A.TXT")});
    EXPECT_EQ(errorOf([&] { requireDistinctTargets(same, false, false); }), "(no error)");
    EXPECT_EQ(errorOf([&] { requireDistinctTargets(same, true, false); }),
              "entry 3 of 3 \"BIN\\A.TXT\" is refused (entry 1 of 3 \"bin\\a.txt\" writes the same file; --force lets "
              "the later one replace it); nothing was written");
    EXPECT_EQ(errorOf([&] { requireDistinctTargets(same, true, true); }), "(no error)");
    // Letters of Windows-1252 fold as the Windows file system folds them.
    const auto folded = plan({entry("", "\xF8\x9A\xFF"), entry("", "\xD8\x8A\x9F")});
    // The two names fold to the same letters, so they clash only when case is folded.
    EXPECT_NE(errorOf([&] { requireDistinctTargets(folded, true, false); }), "(no error)");
    EXPECT_EQ(errorOf([&] { requireDistinctTargets(folded, false, false); }), "(no error)");

    // A file planned where another entry needs a folder cannot be forced, since no replacement
    // could make room for both; the file entry is refused even when it comes first.
    for (const bool force : {false, true}) {
        const auto clash = plan({entry("", "bin"), entry("bin", "x.txt")});
        EXPECT_EQ(errorOf([&] { requireDistinctTargets(clash, false, force); }),
                  "entry 1 of 2 \"bin\" is refused (entry 2 of 2 \"bin\\x.txt\" needs a folder at its place); nothing "
                  "was written");
    }
}

// Each case checks which entry is named when a file stands where a folder is needed: the first in
// the plan, not in order of names.
TEST(ExtractPlan, AFileWhereAFolderIsNeededNamesTheFirstFileBelowIt) {
    const auto plan = [](std::vector<PackageEntry> entries) {
        Package package;
        package.entries = std::move(entries);
        Selection all({});
        return planPackage(package, all);
    };
    // deep holds 2,000 "a" components; deep.substr(0, 1999) keeps 1,000 of them, so entry 2's file
    // "a" lands where entry 1 needs its 1,001st folder.
    std::string deep = "a";
    for (int i = 1; i < 2000; ++i) deep += "\\a";   // a path of 2,000 folders, as the fuzz target found
    const struct {
        const char* what;
        std::vector<PackageEntry> entries;
        bool caseInsensitive;
        std::string error;
    } cases[] = {
        {"the file after both", {entry("bin\\x", "y.txt"), entry("bin", "z.txt"), entry("", "bin")}, false,
         "entry 3 of 3 \"bin\" is refused (entry 1 of 3 \"bin\\x\\y.txt\" needs a folder at its place)"},
        {"the first in the plan, not in order of names",
         {entry("bin", "z.txt"), entry("bin\\a", "y.txt"), entry("", "bin")}, false,
         "entry 3 of 3 \"bin\" is refused (entry 1 of 3 \"bin\\z.txt\" needs a folder at its place)"},
        {"letters in either case", {entry("BIN\\Deep\\Deeper", "x.txt"), entry("", "bin")}, true,
         "entry 2 of 2 \"bin\" is refused (entry 1 of 2 \"BIN\\Deep\\Deeper\\x.txt\" needs a folder at its "
         "place)"},
        {"letters in either case, told apart", {entry("BIN\\Deep", "x.txt"), entry("", "bin")}, false, ""},
        {"names that only begin alike", {entry("", "bin"), entry("bin2", "x"), entry("bin.d", "y"), entry("bin]", "z")},
         false, ""},
        {"a path of 2,000 folders", {entry(deep, "x"), entry(deep.substr(0, 1999), "a")}, false,
         "entry 2 of 2 \"" + deep.substr(0, 1999) + "\\a\" is refused (entry 1 of 2 \"" + deep +
             "\\x\" needs a folder at its place)"},
    };
    // SCOPED_TRACE names the case in a failure; an empty expected error means the check must pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto files = plan(c.entries);
        EXPECT_EQ(errorOf([&] { requireDistinctTargets(files, c.caseInsensitive, false); }),
                  c.error.empty() ? "(no error)" : c.error + "; nothing was written");
    }
}

} // namespace
} // namespace vantrim::vtzpack
