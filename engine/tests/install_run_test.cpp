/*
 * Runs whole installs through the fixture and checks the log lines, the files on disk, their
 * stamps and the events the scripted host recorded. Table-driven tests wipe the install folder and
 * clear the log for each case, so cases do not see each other's files or lines. Hooks on
 * host.onPump run in the middle of an install, which lets a test change the disk after the check
 * before writing has passed. Hand-built and cut packages test how reading fails, and an
 * unsafe-path table tests the check that runs before anything is written.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "engine/tests/install_fixture.h"
#include "formats/deflate.h"
#include "formats/error.h"
#include "formats/file_stamp.h"

namespace vantrim::testing {
namespace {

class InstallRunTest : public InstallFixture {
protected:
    // Every successful run logs the unpacking line first and the icon and finish lines last. The
    // icon line names package.program under the install folder.
    std::vector<std::string> withFrame(std::vector<std::string> lines) const {
        lines.insert(lines.begin(), " Unpacking compressed data .. ");
        lines.push_back(" Created desktop icon for " + target("bin\\Vantrim.exe"));
        lines.push_back(" Finished successfully");
        return lines;
    }
    // Writes the head and a deflated cabinet made of the given bytes.
    void writeRawPackage(const std::string& cabinet) const {
        // A package is the two head strings followed by the deflated cabinet. Building it by hand
        // lets a test feed a cabinet cut or changed at any byte, which writePackage never
        // produces.
        MemoryStream out, raw(cabinet);
        writeString(out, package.head.ship);
        writeString(out, package.head.folder);
        deflateWholeStream(raw, out);
        saveStreamToFile(out, packagePath());
    }
    // Only the cabinet part (entries and removal list), uncompressed, so cases can slice it at
    // known offsets.
    std::string cabinetBytes() const {
        MemoryStream out;
        writeCabinet(out, package);
        return out.text();
    }
};

// The cases show that only the low byte of the action counts: 256 (0x100) acts as 0, 258 (0x102)
// as 2, and 0xFFFFFF01 as 1, while 255, 7 and 4 write nothing. Action 0 on a missing file is the
// only line that logs the full path.
TEST_F(InstallRunTest, EachActionAgainstAnAbsentAndAPresentFile) {
    const struct {
        std::uint32_t action;
        bool present;
        const char* after;   // content of sub\f.txt afterwards; nullptr: no file
        const char* bak;     // content of sub\f.txt.bak; nullptr: none
        std::vector<std::string> lines;
    } cases[] = {
        {0, false, "new", nullptr, {" File <target> written successfully."}},
        {0, true, "new", nullptr, {" Existing file f.txt was owerwritten"}},
        {1, false, "new", nullptr, {" File f.txt written successfully."}},
        {1, true, "new", "old", {" Renamed existing file f.txt to f.txt.bak", " File f.txt written successfully."}},
        {2, false, "new", nullptr, {" File f.txt written successfully."}},
        {2, true, "old", nullptr, {" File f.txt already exists and will NOT be overwritten."}},
        {3, false, "new", nullptr, {" File f.txt written successfully."}},
        {4, false, nullptr, nullptr, {}},
        {4, true, "old", nullptr, {}},
        {7, false, nullptr, nullptr, {}},
        {255, true, "old", nullptr, {}},
        {256, true, "new", nullptr, {" Existing file f.txt was owerwritten"}},
        {258, true, "old", nullptr, {" File f.txt already exists and will NOT be overwritten."}},
        {0xFFFFFF01, true, "new", "old", {" Renamed existing file f.txt to f.txt.bak", " File f.txt written successfully."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("action " + std::to_string(c.action) + (c.present ? ", file present" : ", file absent"));
        // The folder is recreated empty so that sub exists beforehand; otherwise a "Created
        // directory" line would join the expected log.
        std::filesystem::remove_all(state.installFolder);
        std::filesystem::create_directories(target("sub"));
        if (c.present) existing("sub\\f.txt", "old");
        // Only this case's lines should be compared.
        state.log.clear();
        package.entries = {entry(c.action, "sub", "f.txt", "new")};

        ASSERT_TRUE(install());
        std::vector<std::string> lines;
        for (std::string line : c.lines) {
            // The full path depends on the temporary folder, so it is filled in here; 8 is the
            // length of "<target>".
            if (const auto at = line.find("<target>"); at != std::string::npos) line.replace(at, 8, target("sub\\f.txt"));
            lines.push_back(line);
        }
        EXPECT_EQ(state.log.lines(), withFrame(lines));
        EXPECT_EQ(exists("sub\\f.txt"), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(content("sub\\f.txt"), c.after);
        }
        // Only a file the package wrote carries the entry's stamp; a kept file keeps its own.
        if (c.after && std::string(c.after) == "new") {
            EXPECT_EQ(getFileStamp(target("sub\\f.txt")), kStamp);
        }
        EXPECT_EQ(exists("sub\\f.txt.bak"), c.bak != nullptr);
        if (c.bak) {
            EXPECT_EQ(content("sub\\f.txt.bak"), c.bak);
        }
    }
    // Action 3 is only used here with the file absent, so no case asks the host.
    EXPECT_TRUE(host.prompts.empty());
}

// Going by the case names, answer 6 is Yes, 7 is No, 9 is No to all, 10 is Yes to all and 2 closes
// the dialog, which keeps the file as No does. The flag says whether to keep a .bak. A "to all"
// answer ends the prompts, so one answer covers all three files.
TEST_F(InstallRunTest, OverwritePromptAnswersHoldAsTheySay) {
    const struct {
        const char* name;
        std::deque<OverwriteAnswer> answers;
        std::size_t prompts;
        std::vector<std::string> contents;   // of a.txt, b.txt, c.txt afterwards
        std::vector<bool> baks;
    } cases[] = {
        {"Yes, No, then closed", {{6, true}, {7, true}, {2, false}}, 3, {"new", "old", "old"}, {true, false, false}},
        {"Yes without backup", {{6, false}, {6, true}, {7, true}}, 3, {"new", "new", "old"}, {false, true, false}},
        {"No to all", {{9, true}}, 1, {"old", "old", "old"}, {false, false, false}},
        {"Yes to all with backup", {{10, true}}, 1, {"new", "new", "new"}, {true, true, true}},
        {"Yes to all without backup", {{10, false}}, 1, {"new", "new", "new"}, {false, false, false}},
        {"No, then Yes to all", {{7, true}, {10, true}}, 2, {"old", "new", "new"}, {false, true, true}},
    };
    // Each case seeds all three files with "old" and uses action 3, so every file would ask the
    // host unless a "to all" answer is in force.
    const char* names[] = {"a.txt", "b.txt", "c.txt"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(state.installFolder);
        package.entries.clear();
        for (const char* n : names) {
            existing(n, "old");
            package.entries.push_back(entry(3, "", n, "new"));
        }
        // The host keeps its prompts across cases, so they are cleared for each count.
        host.prompts.clear();
        host.overwriteAnswers = c.answers;
        ASSERT_TRUE(install());
        EXPECT_EQ(host.prompts.size(), c.prompts);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(content(names[i]), c.contents[i]) << names[i];
            EXPECT_EQ(exists(std::string(names[i]) + ".bak"), c.baks[i]) << names[i];
        }
    }
    // A prompt is recorded as the target path, a '|', and the entry's stamp in decimal. This one
    // comes from the last case, since prompts are cleared per case.
    EXPECT_EQ(host.prompts[0], target("a.txt") + "|" + std::to_string(kStamp));
}

TEST_F(InstallRunTest, DeclinedAndOverwrittenLines) {
    existing("a.txt", "old");
    existing("b.txt", "old");
    package.entries = {entry(3, "", "a.txt", "new"), entry(3, "", "b.txt", "new"), entry(4, "late", "x.txt", "new")};
    // a.txt is refused without a backup, and then Yes to all with backup covers b.txt and the
    // never-write entry.
    host.overwriteAnswers = {{7, false}, {10, true}};
    ASSERT_TRUE(install());
    EXPECT_EQ(state.log.lines(), withFrame({" User declined to install a.txt", " Renamed existing file b.txt to b.txt.bak",
                                    " File b.txt written successfully.",
                                    // with "Yes to all" in force a never-write entry still gets its folder
                                    " Created directory " + target("late\\")}));
    // The folder was made, but action 4 still wrote no file.
    EXPECT_FALSE(exists("late\\x.txt"));
}

// Nested folders are made in one step and logged once with a trailing backslash. Actions 7 and 3
// still get their folders, while action 4 without Yes to all does not, so e is never made. The
// folder names BaseFolder and BASEPATH put files straight into the install folder with no
// directory line.
TEST_F(InstallRunTest, MissingFoldersAreCreatedAndLogged) {
    package.entries = {entry(0, "a\\b", "f.txt", "x"), entry(7, "c", "g.txt", "x"), entry(3, "d", "h.txt", "x"),
                       entry(4, "e", "i.txt", "x"), entry(2, "BaseFolder", "top.txt", "x"),
                       entry(2, "BASEPATH", "top2.txt", "x")};
    ASSERT_TRUE(install());
    EXPECT_EQ(state.log.lines(), withFrame({" Created directory " + target("a\\b\\"),
                                    " File " + target("a\\b\\f.txt") + " written successfully.",
                                    " Created directory " + target("c\\"), " Created directory " + target("d\\"),
                                    " File h.txt written successfully.", " File top.txt written successfully.",
                                    " File top2.txt written successfully."}));
    EXPECT_TRUE(std::filesystem::is_directory(target("c")));
    EXPECT_FALSE(std::filesystem::exists(target("e")));
    EXPECT_EQ(content("top.txt"), "x");
}

// Empty data overrides the action: action 4 would write nothing and action 2 would keep the file,
// yet both give an empty file with the entry's stamp. The deep\er folder appears without a
// "Created directory" line.
TEST_F(InstallRunTest, EmptyEntriesBecomeEmptyFilesWhateverTheAction) {
    existing("keep.txt", "old content");
    package.entries = {entry(4, "deep\\er", "e.txt", ""), entry(2, "", "keep.txt", "", stampOf(2001, 2, 3, 4, 5, 6))};
    ASSERT_TRUE(install());
    EXPECT_EQ(state.log.lines(), withFrame({" Allocated empty file e.txt", " Allocated empty file keep.txt"}));
    EXPECT_EQ(content("deep\\er\\e.txt"), "");
    EXPECT_EQ(getFileStamp(target("deep\\er\\e.txt")), kStamp);
    EXPECT_EQ(content("keep.txt"), "");
    EXPECT_EQ(getFileStamp(target("keep.txt")), stampOf(2001, 2, 3, 4, 5, 6));
}

TEST_F(InstallRunTest, ProgressCursorAndCaption) {
    package.entries = {entry(0, "", "a", "1"), entry(0, "", "b", "2")};
    ASSERT_TRUE(install());
    // The bar starts at 1, its range is 0 to the number of entries, and it takes one step per
    // entry.
    EXPECT_EQ(host.only("progress"), (std::vector<std::string>{"progress position 1", "progress min 0", "progress max 2",
                                                                "progress step", "progress step"}));
    EXPECT_EQ(host.only("cursor"), (std::vector<std::string>{"cursor hourglass", "cursor default"}));
    // The caption changes only after a successful run, as the failing tests below check.
    EXPECT_EQ(host.only("caption"), (std::vector<std::string>{"caption Install again"}));
    EXPECT_EQ(host.only("status").front(), "status Installing - Unpacking compressed data .. ");
}

TEST_F(InstallRunTest, ShortcutNamesAndTheDesktop) {
    const struct {
        const char* shortcut;
        const char* link;
    } cases[] = {{"Vantrim.exe", "Vantrim.lnk"}, {"Vantrim", "Vantrim.lnk"}, {"Vantrim 2.0", "Vantrim 2.lnk"}};
    for (const auto& c : cases) {
        package.shortcut = c.shortcut;
        ASSERT_TRUE(install()) << c.shortcut;
        EXPECT_TRUE(std::filesystem::exists(desktop() + "\\" + c.link)) << c.shortcut;
    }

    state.log.clear();
    // An empty desktop path is not an error: the run succeeds and ends with a warning line.
    options.desktopFolder = [] { return std::string(); };
    ASSERT_TRUE(install());
    EXPECT_EQ(state.log.back(), " Unable to find the desktop-folder. NO ICON WAS CREATED!");
}

// Files already written stay written when the desktop lookup throws. The error is logged with a
// leading space, and the notice shows the same text without it.
TEST_F(InstallRunTest, DesktopErrorFailsTheRunAfterTheEntries) {
    package.entries = {entry(0, "", "a.txt", "1")};
    options.desktopFolder = []() -> std::string { throw Error("SHGetPathFromIDList failed : invalid pidl"); };
    EXPECT_FALSE(install());
    EXPECT_EQ(content("a.txt"), "1");
    EXPECT_EQ(state.log.back(), " ERROR: SHGetPathFromIDList failed : invalid pidl");
    EXPECT_EQ(host.only("notice"), (std::vector<std::string>{"notice ERROR: SHGetPathFromIDList failed : invalid pidl"}));
    EXPECT_TRUE(host.only("caption").empty());
}

TEST_F(InstallRunTest, RunFailingInItsThirdEntry) {
    // A folder where the third file goes, made once the run is past its check (which would
    // refuse it before anything is written): when the first file has been written.
    host.onPump = [&] {
        // Two lines means the unpacking line plus a.txt's line. A folder named c.txt makes
        // creating that file fail.
        if (state.log.size() == 2 && !exists("c.txt")) std::filesystem::create_directories(target("c.txt"));
    };
    package.entries = {entry(0, "", "a.txt", "1"), entry(0, "", "b.txt", "2"), entry(0, "", "c.txt", "3"),
                       entry(0, "", "d.txt", "4")};
    EXPECT_FALSE(install());
    host.onPump = nullptr;
    ASSERT_TRUE(std::filesystem::is_directory(target("c.txt")));
    EXPECT_EQ(content("a.txt"), "1");
    EXPECT_EQ(content("b.txt"), "2");
    EXPECT_FALSE(exists("d.txt"));
    // rfind at position 0 tests for a prefix, since the system message after the path can vary.
    EXPECT_EQ(state.log.back().rfind(" ERROR: Cannot create file \"" + target("c.txt") + "\". ", 0), 0u) << state.log.back();
    // The entry's line comes before the error, as for an entry that is written.
    EXPECT_EQ(state.log[state.log.size() - 2], " File " + target("c.txt") + " written successfully.");
    EXPECT_TRUE(host.only("caption").empty());
    // The cursor is back before the error is shown.
    const auto& e = host.events;
    // The events keep their order, so comparing the two positions shows the cursor was reset
    // before the notice.
    const auto cursor = std::find(e.begin(), e.end(), "cursor default");
    const auto notice = std::find_if(e.begin(), e.end(), [](const std::string& s) { return s.rfind("notice ERROR: ", 0) == 0; });
    EXPECT_LT(cursor, notice);
}

TEST_F(InstallRunTest, ExistingFileThatCannotBeReplacedIsNamedBeforeTheError) {
    existing("r.txt", "kept");
    // Another program opens the file, sharing nothing, once the run is past its check (which
    // would refuse a file held before): when the first file has been written.
    HANDLE held = INVALID_HANDLE_VALUE;
    host.onPump = [&] {
        // A share mode of 0 refuses every other open of the file while the handle is held.
        if (held == INVALID_HANDLE_VALUE && state.log.size() == 2)
            held = CreateFileA(target("r.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    };
    package.entries = {entry(0, "", "a.txt", "1"), entry(0, "", "r.txt", "new")};
    EXPECT_FALSE(install());
    host.onPump = nullptr;
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    CloseHandle(held);
    EXPECT_EQ(content("r.txt"), "kept");
    // Unpacking, a.txt, the overwrite line and the error; a failed run adds no closing lines.
    ASSERT_EQ(state.log.size(), 4u);
    EXPECT_EQ(state.log[2], " Existing file r.txt was owerwritten");
    EXPECT_EQ(state.log[3].rfind(" ERROR: Cannot create file \"" + target("r.txt") + "\". ", 0), 0u) << state.log[3];
}

TEST_F(InstallRunTest, CutAndCorruptPackages) {
    existing("old.tmp", "obsolete");
    package.entries = {entry(0, "", "a.txt", "first"), entry(0, "", "b.txt", "0123456789")};
    package.removal = {"\\old.tmp"};
    const std::string whole = cabinetBytes();
    // The removal list here is one length-prefixed string: a 4-byte length plus the 8 characters
    // of "\old.tmp". So the last entry's data ends 12 bytes before the cabinet ends.
    const std::size_t removalSize = 4 + 8;
    const std::size_t lastDataEnd = whole.size() - removalSize;

    const struct {
        const char* name;
        std::function<void()> write;
        const char* error;
        bool unpacking;   // the head was read, so the run logged its unpacking line
    } cases[] = {
        {"package ends after its head", [&] {
             MemoryStream out;
             writeString(out, "MV Nordlys");
             writeString(out, "x");
             saveStreamToFile(out, packagePath());
         }, "Compressed stream is possibly corrupted (unexpected end of compressed data)", true},
        {"not Deflate data", [&] {
             MemoryStream out;
             writeString(out, "MV Nordlys");
             writeString(out, "x");
             // Two 0xFF bytes where the compressed data should start.
             out.writeExact("\xFF\xFF", 2);
             saveStreamToFile(out, packagePath());
         }, "Compressed stream is possibly corrupted (invalid block type)", true},
        {"empty cabinet", [&] { writeRawPackage(""); }, "The cabinet file seems to be empty", true},
        {"cut in the removal list", [&] { writeRawPackage(whole.substr(0, whole.size() - 3)); }, "Stream read error", true},
        {"cut before the last entry's data", [&] { writeRawPackage(whole.substr(0, lastDataEnd - 12)); }, "Stream read error",
         true},
        // The first pass knows where the cabinet ends, so a last entry cut short touches nothing.
        {"cut inside the last entry's data", [&] { writeRawPackage(whole.substr(0, lastDataEnd - 4)); }, "Stream read error",
         true},
        {"last entry announcing 2.25 GiB", [&] {
             std::string cabinet = whole.substr(0, lastDataEnd);
             // The 4 bytes before the 10 data bytes of "0123456789" are replaced. Read
             // little-endian they give 0x90000000, the 2.25 GiB in the case name.
             cabinet.replace(lastDataEnd - 10 - 4, 4, std::string("\0\0\0\x90", 4));
             writeRawPackage(cabinet);
         }, "Stream read error", true},
        {"package file cut in its head", [&] {
             MemoryStream out;
             // The head's first string claims 10 bytes but only 2 follow, so no unpacking line is
             // logged.
             writeU32(out, 10);
             out.writeExact("MV", 2);
             saveStreamToFile(out, packagePath());
         }, "Stream read error", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(state.installFolder);
        // old.tmp is on the removal list; its survival shows that no removal runs when the cabinet
        // is bad.
        existing("old.tmp", "obsolete");
        state.log.clear();
        c.write();
        // installRun is called directly because install() would rewrite the package file from
        // package and undo c.write().
        EXPECT_FALSE(installRun(packagePath(), state, host, options));
        std::vector<std::string> log = {std::string(" ERROR: ") + c.error};
        if (c.unpacking) log.insert(log.begin(), " Unpacking compressed data .. ");
        EXPECT_EQ(state.log.lines(), log);
        EXPECT_TRUE(exists("old.tmp"));
        EXPECT_FALSE(exists("a.txt"));
        EXPECT_FALSE(exists("b.txt"));
    }
}

TEST_F(InstallRunTest, PacingFloorPerEntry) {
    package.entries = {entry(0, "", "a", "1"), entry(0, "", "b", "2"), entry(0, "", "c", "3")};
    using std::chrono::milliseconds;
    const struct {
        const char* name;
        std::int32_t pacing;
        milliseconds perPump;
        std::vector<milliseconds> waits;
    } cases[] = {
        {"2 seconds, entries take no time", 20, milliseconds(0), {milliseconds(2000), milliseconds(2000), milliseconds(2000)}},
        // Each entry writes its byte, logs a line and moves the progress bar (three pumps)
        // before it waits.
        {"2 seconds, entries take 600 ms", 20, milliseconds(200), {milliseconds(1400), milliseconds(1400), milliseconds(1400)}},
        {"entries slower than the floor", 20, milliseconds(1500), {}},
        {"no pacing", 0, milliseconds(0), {}},
        {"negative pacing (2^31)", INT32_MIN, milliseconds(0), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        package.pacing = c.pacing;
        host.waits.clear();
        // The fake clock moves forward on each pump, so time passes without any real sleep.
        host.onPump = [&] { host.clock += c.perPump; };
        ASSERT_TRUE(install());
        // The host records each wait the run asks for instead of sleeping.
        EXPECT_EQ(host.waits, c.waits);
    }
}

// The window's messages run all through a run, not only between entries: in the check before
// anything is written, and while a large entry is written.
TEST_F(InstallRunTest, TheWindowIsAnsweredDuringTheCheckAndALargeEntry) {
    package.pacing = 0;
    // Forty small entries give the check at least forty chances to pump before the first file is
    // written.
    for (int i = 0; i < 40; ++i) package.entries.push_back(entry(0, "", "f" + std::to_string(i), "x"));
    std::string large(4 << 20, '\0');
    std::uint32_t noise = 1;
    // A linear congruential step fills the 4 MiB with pseudo-random bytes, so the data does not
    // compress away and its writing takes many pumps.
    for (char& c : large) c = static_cast<char>((noise = noise * 1103515245 + 12345) >> 24);
    package.entries.push_back(entry(0, "", "large.bin", large));
    int beforeAnyFile = 0, duringLarge = 0;
    host.onPump = [&] {
        if (!exists("f0")) ++beforeAnyFile;
        std::error_code ignored;
        // The error_code overload does not throw while large.bin does not exist yet.
        const auto size = std::filesystem::file_size(target("large.bin"), ignored);
        // A size strictly between zero and the full size means this pump came in the middle of
        // writing the file.
        if (!ignored && size > 0 && size < large.size()) ++duringLarge;
    };
    ASSERT_TRUE(install());
    host.onPump = nullptr;
    EXPECT_EQ(TempFolder::read(target("large.bin")), large);
    EXPECT_GE(beforeAnyFile, 40);   // one at each entry checked at least
    EXPECT_GE(duringLarge, 2);
}

TEST_F(InstallRunTest, BakReplacesAnOlderBakAndNeverLosesTheOriginal) {
    existing("f.txt", "original");
    existing("f.txt.bak", "older backup");
    package.entries = {entry(1, "", "f.txt", "new")};
    ASSERT_TRUE(install());
    EXPECT_EQ(content("f.txt"), "new");
    // The older .bak is replaced by the original, so the original is not lost.
    EXPECT_EQ(content("f.txt.bak"), "original");

    // A ".bak" that cannot be replaced stops the run before the original is touched. The folder
    // in its place comes once the run is past its check (which would refuse it before anything
    // changes): when the entry before has been written.
    std::filesystem::remove(target("g.txt.bak"));
    existing("g.txt", "original");
    host.onPump = [&] {
        // Fires only when the last log line is first.txt's, which is after the check has passed.
        if (!state.log.empty() && state.log.back() == " File " + target("first.txt") + " written successfully." &&
            !exists("g.txt.bak"))
            std::filesystem::create_directories(target("g.txt.bak\\inside"));
    };
    package.entries = {entry(0, "", "first.txt", "1"), entry(1, "", "g.txt", "new")};
    EXPECT_FALSE(install());
    host.onPump = nullptr;
    ASSERT_TRUE(std::filesystem::is_directory(target("g.txt.bak\\inside")));
    // The run stopped before g.txt was touched.
    EXPECT_EQ(content("g.txt"), "original");
    EXPECT_EQ(state.log.back().rfind(" ERROR: Unable to rename " + target("g.txt") + " to " + target("g.txt.bak") + ". ", 0), 0u)
        << state.log.back();
}

TEST_F(InstallRunTest, AFolderTypedWithTrailingBackslashesIsMadeOnTheFirstInstall) {
    package.entries = {entry(0, "", "a.txt", "1"), entry(0, "sub", "b.txt", "2")};
    const std::string folder = state.installFolder;
    for (const char* typed : {"\\", "\\\\"}) {
        SCOPED_TRACE(typed);
        std::filesystem::remove_all(folder);
        // With one or two trailing backslashes the files must still land directly under the folder
        // typed without them.
        state.installFolder = folder + typed;
        ASSERT_TRUE(install()) << state.log.back();
        EXPECT_EQ(TempFolder::read(folder + "\\a.txt"), "1");
        EXPECT_EQ(TempFolder::read(folder + "\\sub\\b.txt"), "2");
    }
}

TEST_F(InstallRunTest, UnsafePathsFailTheRunBeforeAnythingIsTouched) {
    const struct {
        const char* name;
        std::function<void(Package&)> change;
        const char* error;
    } cases[] = {
        {"entry folder with ..", [](Package& p) { p.entries.back().folder = "..\\evil"; },
         "Unsafe path in the package: entry folder \"..\\evil\" (a \"..\" folder)"},
        {"file name with .. and slashes", [](Package& p) { p.entries.back().name = "a/../../x.dll"; },
         "Unsafe path in the package: file name \"a/../../x.dll\" (a \"..\" folder)"},
        {"file name with a drive", [](Package& p) { p.entries.back().name = "C:\\Windows\\x.dll"; },
         "Unsafe path in the package: file name \"C:\\Windows\\x.dll\" (a colon)"},
        {"file name with a stream", [](Package& p) { p.entries.back().name = "f.txt:hidden"; },
         "Unsafe path in the package: file name \"f.txt:hidden\" (a colon)"},
        {"device folder", [](Package& p) { p.entries.back().folder = "data\\Con"; },
         "Unsafe path in the package: entry folder \"data\\Con\" (the device name \"Con\")"},
        {"device with extension", [](Package& p) { p.entries.back().name = "lpt3.txt"; },
         "Unsafe path in the package: file name \"lpt3.txt\" (the device name \"lpt3.txt\")"},
        {"removal string with ..", [](Package& p) { p.removal.push_back("..\\*.dll"); },
         "Unsafe path in the package: removal string \"..\\*.dll\" (a \"..\" folder)"},
        {"removal pattern with ..", [](Package& p) { p.removal.push_back("Data\\..\\..\\*"); },
         "Unsafe path in the package: removal string \"Data\\..\\..\\*\" (a \"..\" folder)"},
        {"removal string with a drive", [](Package& p) { p.removal.push_back("c:\\*"); },
         "Unsafe path in the package: removal string \"c:\\*\" (a colon)"},
        {"shortcut leaving the desktop", [](Package& p) { p.shortcut = "..\\..\\evil.exe"; },
         "Unsafe path in the package: shortcut name \"..\\..\\evil.exe\" (a \"..\" folder)"},
        {"main program outside the folder", [](Package& p) { p.program = "..\\..\\Windows\\notepad.exe"; },
         "Unsafe path in the package: main program path \"..\\..\\Windows\\notepad.exe\" (a \"..\" folder)"},
        {"main program on another drive", [](Package& p) { p.program = "D:\\tool.exe"; },
         "Unsafe path in the package: main program path \"D:\\tool.exe\" (a colon)"},
        {"device with a superscript digit", [](Package& p) { p.entries.back().name = "COM\xB9.txt"; },
         "Unsafe path in the package: file name \"COM\xB9.txt\" (the device name \"COM\xB9.txt\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(state.installFolder);
        // doomed.tmp is on the removal list, so it shows the check runs before both removal and
        // writing.
        existing("doomed.tmp", "still here");
        package = Package{package.head, "bin\\Vantrim.exe", 0, "Vantrim.exe",
                          {entry(0, "", "first.txt", "1"), entry(0, "", "second.txt", "2")}, {"\\doomed.tmp"}};
        // Each case changes a fresh package, so only one unsafe value is present at a time.
        c.change(package);
        EXPECT_FALSE(install());
        // The error names which field failed and why: a ".." folder, a colon (drive or stream), or
        // a device name, matched regardless of case or extension.
        EXPECT_EQ(state.log.back(), std::string(" ERROR: ") + c.error);
        EXPECT_TRUE(exists("doomed.tmp"));
        EXPECT_FALSE(exists("first.txt"));
    }
}

} // namespace
} // namespace vantrim::testing
