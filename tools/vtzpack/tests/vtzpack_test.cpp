/*
 * Unit tests for the smaller parts of vtzpack: SHA-256, conversion between UTF-8 and Windows-1252,
 * Windows-style letter folding, manifest parsing and its errors, action rule matching, building a
 * Package from a source folder, and the JSON and table listings. Each test calls one function with
 * fixed input and compares exact output, or exact error text caught by errorOf, which yields "(no
 * error)" when nothing is thrown. Tests that need files make them in a TempFolder, and those that
 * need names Windows cannot create are skipped there.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "formats/error.h"
#include "formats/stamp.h"
#include "formats/tests/error_of.h"
#include "formats/tests/temp_folder.h"
#include "tools/vtzpack/build_package.h"
#include "tools/vtzpack/listing.h"
#include "tools/vtzpack/manifest.h"
#include "tools/vtzpack/sha256.h"
#include "tools/vtzpack/windows1252.h"
#include "tools/vtzpack/windows_names.h"

namespace vantrim::vtzpack {
namespace {

namespace fs = std::filesystem;
using vantrim::testing::TempFolder;
using vantrim::testing::errorOf;

// Copies a string's chars as bytes, to hash them and to compare with Package entry data.
std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Covers the empty message, three bytes, a 56-byte message whose padding spills into a second
// 64-byte block, and a million bytes spanning many blocks.
TEST(Sha256, KnownDigests) {
    EXPECT_EQ(sha256Hex(bytesOf("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex(bytesOf("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex(bytesOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256Hex(bytesOf(std::string(1000000, 'a'))),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Windows1252, ConvertsBothWays) {
    const struct {
        const char* utf8;
        const char* bytes;
    } cases[] = {
        {"plain", "plain"},
        {"\xE2\x82\xAC", "\x80"},                 // euro sign
        {"F\xC3\xB8r \xC3\xA9t\xC3\xA9", "F\xF8r \xE9t\xE9"},
        {"\xC5\xB8", "\x9F"},                     // Y with diaeresis
        {"\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", "\x81\x8D\x8F\x90\x9D"},   // the unassigned five
    };
    // Each pair is checked in both directions, so conversion must round-trip.
    for (const auto& c : cases) {
        EXPECT_EQ(windows1252FromUtf8(c.utf8), c.bytes) << c.utf8;
        EXPECT_EQ(utf8FromWindows1252(c.bytes), c.utf8) << c.utf8;
    }
    // A character outside the code page is reported with its code point, and the message quotes
    // the input.
    EXPECT_EQ(errorOf([] { windows1252FromUtf8("ship \xC4\x81"); }),
              "\"ship \xC4\x81\" has a character that Windows-1252 cannot hold (U+0101)");
    // Inputs that strict UTF-8 decoding rejects: cut-off sequences, a lead byte followed by a
    // non-continuation byte, an overlong form, an encoded surrogate, and a byte that never occurs
    // in UTF-8.
    for (const char* bad : {"\xC3", "\xC3(", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xFF"})
        EXPECT_EQ(errorOf([&] { windows1252FromUtf8(bad); }), "\"" + std::string(bad) + "\" is not valid UTF-8");
}

TEST(WindowsNames, FoldsTheLettersOfWindows1252AsWindowsDoes) {
    // Folding maps byte to byte, so the length never changes.
    EXPECT_EQ(foldedAsWindows("abcdefghijklmnopqrstuvwxyz"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Latin-1's small letters à to þ; the division sign among them is no letter.
    EXPECT_EQ(foldedAsWindows("\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
                              "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE"),
              "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
              "\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xF7\xD8\xD9\xDA\xDB\xDC\xDD\xDE");
    // š, œ, ž and ÿ, whose capitals Windows-1252 holds among its own characters.
    EXPECT_EQ(foldedAsWindows("\x9A\x9C\x9E\xFF"), "\x8A\x8C\x8E\x9F");
    // Capitals, and characters with no capital in Windows-1252 (µ, ß, ª, º, ƒ), stay.
    EXPECT_EQ(foldedAsWindows("AZ\xC0\xDE\xD7\x8A\x9F\xB5\xDF\xAA\xBA\x83 09_.~"),
              "AZ\xC0\xDE\xD7\x8A\x9F\xB5\xDF\xAA\xBA\x83 09_.~");
}

TEST(Manifest, ReadsEverySetting) {
    // The second argument is the name that errors cite, the third the folder that source is
    // resolved against; the comment line and the blank line are skipped.
    const Manifest m = parseManifest("# demo\n"
                                     "ship = MV N\xC3\xB8rdlys \r\n"
                                     "folder={program files}\\Vantrim\n"
                                     "program = bin\\Vantrim.exe\n"
                                     "shortcut = Vantrim 2.0\n"
                                     "pacing = -5\n"
                                     "source = product\n"
                                     "\n"
                                     "action *.ini = 3\n"
                                     "action data\\*.db = 4294967295\n"
                                     "remove = bin\\*.tmp\n"
                                     "remove = \\resolv.h\n",
                                     "demo.manifest", "base");
    // The UTF-8 ship is stored in single-byte form.
    EXPECT_EQ(m.ship, "MV N\xF8rdlys");
    EXPECT_EQ(m.folder, "{program files}\\Vantrim");
    EXPECT_EQ(m.program, "bin\\Vantrim.exe");
    EXPECT_EQ(m.shortcut, "Vantrim 2.0");
    EXPECT_EQ(m.pacing, -5);
    // A relative source is joined to the base folder.
    EXPECT_EQ(m.source, fs::path("base") / "product");
    ASSERT_EQ(m.actions.size(), 2u);
    EXPECT_EQ(m.actions[1].pattern, "data\\*.db");
    // An action takes the full unsigned 32-bit range.
    EXPECT_EQ(m.actions[1].action, 4294967295u);
    // Removals keep the order of their lines, leading backslash included.
    EXPECT_EQ(m.removal, (std::vector<std::string>{"bin\\*.tmp", "\\resolv.h"}));
}

TEST(Manifest, ErrorsNameTheLine) {
    const std::string complete = "ship = s\nfolder = f\nprogram = p\nshortcut = s\nsource = src\n";
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"ship = s\n", "m: the setting \"folder\" is missing"},
        {complete + "colour = blue\n", "m:6: unknown setting \"colour\""},
        {complete + "ship = again\n", "m:6: \"ship\" is set twice"},
        {complete + "just words\n", "m:6: expected \"setting = value\""},
        {complete + "pacing = 2147483648\n", "m: pacing is a whole number from -2147483648 to 2147483647, not \"2147483648\""},
        {complete + "action *.x = -1\n", "m:6: an action is a whole number from 0 to 4294967295, not \"-1\""},
        {complete + "action = 3\n", "m:6: an action needs a file pattern: action PATTERN = NUMBER"},
        // What every installer would refuse is refused when the package is built.
        {complete + "remove = ..\\*.dll\n",
         "m:6: the setting \"remove\" = \"..\\*.dll\" would be refused by every installer (a \"..\" folder)"},
        {complete + "remove = bin/COM\xC2\xB9.log\n",
         "m:6: the setting \"remove\" = \"bin/COM\xC2\xB9.log\" would be refused by every installer (the device name "
         "\"COM\xC2\xB9.log\")"},
        // A removal string whose pattern is empty finds nothing on the customer's disk: the
        // installer takes the text before the first backslash as the folder.
        {complete + "remove = resolv.h\n",
         "m:6: the setting \"remove\" = \"resolv.h\" has no backslash, so it names no file and removes nothing; "
         "\"\\resolv.h\" removes it from the install folder itself"},
        {complete + "remove = include/utmpx.h\n",
         "m:6: the setting \"remove\" = \"include/utmpx.h\" has no backslash, so it names no file and removes nothing; "
         "\"\\include/utmpx.h\" removes it from the install folder itself"},
        {complete + "remove =\n",
         "m:6: the setting \"remove\" is empty, which removes nothing; \"\\name\" removes a file of the install folder "
         "itself, \"folder\\pattern\" files below it"},
        {complete + "remove = bin\\\n",
         "m:6: the setting \"remove\" = \"bin\\\" ends with a folder separator, so its file pattern is empty and "
         "removes nothing; name the files after it, as in \"bin\\name\""},
        {complete + "remove = \\\n",
         "m:6: the setting \"remove\" = \"\\\" ends with a folder separator, so its file pattern is empty and "
         "removes nothing; name the files after it, as in \"\\name\""},
        {complete + "remove = bin\\old/\n",
         "m:6: the setting \"remove\" = \"bin\\old/\" ends with a folder separator, so its file pattern is empty and "
         "removes nothing; name the files after it, as in \"bin\\old\\name\""},
        {complete + "remove = docs/\n",
         "m:6: the setting \"remove\" = \"docs/\" ends with a folder separator, so its file pattern is empty and "
         "removes nothing; name the files after it, as in \"docs\\name\""},
        {"ship = s\nfolder = f\nprogram = ..\\x.exe\nshortcut = s\nsource = src\n",
         "m: the setting \"program\" = \"..\\x.exe\" would be refused by every installer (a \"..\" folder)"},
        {"ship = s\nfolder = f\nprogram = p\nshortcut = Vantrim: 2\nsource = src\n",
         "m: the setting \"shortcut\" = \"Vantrim: 2\" would be refused by every installer (a colon)"},
        // Found by the manifest fuzz target: the texts of single settings were converted after
        // the last line, so their errors named neither the manifest nor the line.
        {"ship = \xE8\x88\xB9\nfolder = C:\\A\nprogram = a\nshortcut = a\nsource = s\n",
         "m:1: \"\xE8\x88\xB9\" has a character that Windows-1252 cannot hold (U+8239)"},
        {complete + "shortcut = \xFF.exe\n", "m:6: \"shortcut\" is set twice"},
        {"ship = s\nfolder = f\nprogram = p\nshortcut = \xFF.exe\n", "m:4: \"\xFF.exe\" is not valid UTF-8"},
    };
    // The last two cases show that a repeated setting is refused before its value is converted,
    // while a value set once is converted on its own line, whose number the error gives.
    for (const auto& c : cases) EXPECT_EQ(errorOf([&] { parseManifest(c.text, "m", "."); }), c.error) << c.text;
}

TEST(Manifest, SkipsTheByteOrderMarkThatWindowsEditorsWrite) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string rest = "folder = f\nprogram = p\nshortcut = s\nsource = src\n";
    // One text starts with the setting and one with a comment, so the mark is skipped whatever the
    // first line holds.
    for (const std::string& text : {bom + "ship = MV N\xC3\xB8rdlys\n" + rest, bom + "# first a comment\nship = MV N\xC3\xB8rdlys\n" + rest}) {
        SCOPED_TRACE(text.substr(3, 10));
        // The inner expectation runs only if parsing returns; "(no error)" confirms that it did.
        EXPECT_EQ(errorOf([&] { EXPECT_EQ(parseManifest(text, "m", ".").ship, "MV N\xF8rdlys"); }), "(no error)");
    }
    // Only at the start: elsewhere the same bytes are part of the text.
    EXPECT_EQ(errorOf([&] { parseManifest("ship = s\n" + bom + "folder = f\n", "m", "."); }),
              "m:2: unknown setting \"\xEF\xBB\xBF" "folder\"");
}

TEST(Manifest, FirstMatchingActionWins) {
    // Rules are tried in order and the first match gives the action.
    const std::vector<ActionRule> rules = {{"*.INI", 3}, {"data\\*", 4}, {"?.txt", 2}, {"*", 1}};
    const struct {
        const char* folder;
        const char* name;
        std::uint32_t action;
    } cases[] = {
        {"", "setup.ini", 3},  {"data", "x.ini", 3},       {"data", "x.db", 4},  {"data\\sub", "y.db", 4},
        {"", "a.txt", 2},      {"", "ab.txt", 1},          {"other", "z.db", 1},
    };
    // "*.INI" matches "setup.ini" whatever its case, and also matches x.ini in folder data, ahead
    // of "data\\*" because it comes first. "data\\*" reaches into data\\sub. "?.txt" takes
    // one-character names only, so "ab.txt" falls through to "*".
    for (const auto& c : cases) EXPECT_EQ(actionFor(rules, c.folder, c.name), c.action) << c.folder << "\\" << c.name;
    // With no rules at all the action is 0.
    EXPECT_EQ(actionFor({}, "", "x"), 0u);
}

// Sets a file's last-write time to a local date and time.
void setLocalTime(const fs::path& file, int y, int mo, int d, int h, int mi, int s) {
    // mktime reads the fields as local time; tm_isdst of -1 lets it decide on daylight saving.
    std::tm tm{};
    tm.tm_year = y - 1900; tm.tm_mon = mo - 1; tm.tm_mday = d; tm.tm_hour = h; tm.tm_min = mi; tm.tm_sec = s;
    tm.tm_isdst = -1;
    const auto sys = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    // The time goes through system_clock into file_clock, the clock that last_write_time takes.
    fs::last_write_time(file, std::chrono::file_clock::from_sys(sys));
}

TEST(BuildPackage, EntriesInStableOrderWithActionsAndStamps) {
    TempFolder dir;
    fs::create_directories(fs::path(dir.path()) / "product" / "bin" / "data");
    // An empty folder yields no entry: four files give four entries.
    fs::create_directories(fs::path(dir.path()) / "product" / "empty");
    dir.write("product/readme.txt", "read me");
    dir.write("product/Setup.ini", "[x]");
    dir.write("product/bin/Vantrim.exe", "MZ");
    dir.write("product/bin/data/ships.db", "");
    // An odd second, to show how the stamp stores it.
    setLocalTime(fs::path(dir.path()) / "product" / "readme.txt", 2021, 3, 7, 13, 2, 5);

    Manifest m;
    m.source = fs::path(dir.path()) / "product";
    // There is no catch-all rule, so readme.txt and Vantrim.exe get action 0.
    m.actions = {{"*.ini", 3}, {"bin\\data\\*", 2}};
    const Package p = buildPackage(m);
    // Root files come first, then bin, then bin\\data, with folders joined by backslashes;
    // Setup.ini precedes readme.txt.
    ASSERT_EQ(p.entries.size(), 4u);
    const struct {
        const char* folder;
        const char* name;
        std::uint32_t action;
        const char* data;
    } expected[] = {
        {"", "Setup.ini", 3, "[x]"},
        {"", "readme.txt", 0, "read me"},
        {"bin", "Vantrim.exe", 0, "MZ"},
        {"bin\\data", "ships.db", 2, ""},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(p.entries[i].folder, expected[i].folder) << i;
        EXPECT_EQ(p.entries[i].name, expected[i].name) << i;
        EXPECT_EQ(p.entries[i].action, expected[i].action) << i;
        EXPECT_EQ(p.entries[i].data, bytesOf(expected[i].data)) << i;
    }
    // 13:02:05 is stored as 13:02:04: the stamp keeps only even seconds and rounds an odd one
    // down.
    EXPECT_EQ(p.entries[1].stamp, joinStamp({2021, 3, 7, 13, 2, 4}));

    m.source = fs::path(dir.path()) / "missing";
    // A missing source folder fails with a message that starts with the quoted folder.
    EXPECT_EQ(errorOf([&] { buildPackage(m); }).find("the source folder \""), 0u);
}

TEST(BuildPackage, SourceFilesThatEveryInstallerWouldRefuse) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows cannot make files with these names";
#else
    const struct {
        // The cases cover a device name with an extension, a device name as a folder, a name with
        // characters after a device prefix, and a colon.
        const char* file;   // below the source folder, UTF-8
        const char* error;
    } cases[] = {
        {"include/aux.h", "the source file \"include/aux.h\" would be refused by every installer (the device name \"aux.h\")"},
        {"con/readme.txt", "the source file \"con/readme.txt\" would be refused by every installer (the device name \"con\")"},
        {"bin/LPT\xC2\xB2.txt",
         "the source file \"bin/LPT\xC2\xB2.txt\" would be refused by every installer (the device name \"LPT\xC2\xB2.txt\")"},
        {"a:b.txt", "the source file \"a:b.txt\" would be refused by every installer (a colon)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder dir;
        // Built from a u8string, so the bytes are read as UTF-8 on every platform.
        const fs::path file = fs::path(dir.path()) / "product" / fs::path(std::u8string(c.file, c.file + std::strlen(c.file)));
        fs::create_directories(file.parent_path());
        // A valid file sits beside the bad one, so the bad name alone causes the error.
        dir.write("product/ok.txt", "fine");
        TempFolder::writeFile(file.string(), "x");
        Manifest m;
        m.source = fs::path(dir.path()) / "product";
        EXPECT_EQ(errorOf([&] { buildPackage(m); }), c.error);
    }
#endif
}

TEST(Listing, JsonOfASmallPackage) {
    Package p;
    // The JSON escapes quotes, backslashes and tabs, and converts ship and name from Windows-1252
    // to UTF-8. It prints action 0xFFFFFF03 and stamp 0xFFFFFFFF unsigned, as 4294967043 and
    // 4294967295, and gives the data's size and SHA-256 (the "abc" digest above). The signature is
    // null when no judgement is passed, and an empty removal string is kept.
    p.head = {"Ship \"A\"\x81", "{personal folder}\\V"};
    p.program = "V.exe";
    p.pacing = -1;
    p.shortcut = "V\t";
    p.entries = {{0xFFFFFF03, "", "a\xE9.txt", 0xFFFFFFFF, bytesOf("abc")}};
    p.removal = {"\\*.old", ""};
    EXPECT_EQ(listingJson(p),
              "{\"ship\": \"Ship \\\"A\\\"\xC2\x81\", \"folder\": \"{personal folder}\\\\V\", \"program\": \"V.exe\", "
              "\"pacing\": -1, \"shortcut\": \"V\\t\", \"signature\": null, \"entries\": [{\"action\": 4294967043, \"folder\": \"\", "
              "\"name\": \"a\xC3\xA9.txt\", \"stamp\": 4294967295, \"size\": 3, "
              "\"sha256\": \"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"}], "
              "\"removal\": [\"\\\\*.old\", \"\"]}\n");
}

TEST(Listing, SignatureInJsonAndTable) {
    Package p;
    p.head = {"S", "F"};
    // One judgement for each verdict: accepted with a signer's name, not verified with a reason,
    // and unsigned.
    const signing::PackageJudgement signedBy{signing::Verdict::Accepted, signing::Certificate{{}, "V\xC3\xB8ndor \"A\""}, ""};
    const signing::PackageJudgement damaged{signing::Verdict::NotVerified, std::nullopt, "its signature does not match its bytes"};
    const signing::PackageJudgement none{signing::Verdict::Unsigned, std::nullopt, ""};
    // In JSON, a signer becomes an object with the escaped name, damage an object with the reason,
    // and an unsigned package null; only the signature's part of the text is checked.
    EXPECT_NE(listingJson(p, signedBy).find(", \"signature\": {\"signer\": \"V\xC3\xB8ndor \\\"A\\\"\"}, "), std::string::npos);
    EXPECT_NE(listingJson(p, damaged).find(", \"signature\": {\"damaged\": \"its signature does not match its bytes\"}, "),
              std::string::npos);
    EXPECT_NE(listingJson(p, none).find(", \"signature\": null, "), std::string::npos);
    // The table quotes the signer's name as it is, inner quotes unescaped, and names the digest
    // and the verdict.
    EXPECT_NE(listingTable(p, signedBy).find("\nSignature: signed by \"V\xC3\xB8ndor \"A\"\" (SHA-256, verified)\n"),
              std::string::npos);
    EXPECT_NE(listingTable(p, damaged).find("\nSignature: DAMAGED: its signature does not match its bytes\n"),
              std::string::npos);
    EXPECT_NE(listingTable(p, none).find("\nSignature: none (unsigned)\n"), std::string::npos);
}

} // namespace
} // namespace vantrim::vtzpack
