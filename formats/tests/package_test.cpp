/*
 * Tests the package format. A package has a head of two plain length-prefixed strings, then a
 * Deflate-compressed cabinet. The cabinet holds the main program path, a pacing number, the
 * shortcut text, a counted list of entries and then removal strings up to its end. Checks cover
 * round trips through writePackage and readPackage, the exact bytes of writeCabinet, and the
 * cabinet walk with its visitor callbacks and place counter. Cut or corrupt input must fail with a
 * message that names the part and entry where reading stopped. Link file names and install-folder
 * names are checked by table.
 */
#include <gtest/gtest.h>

#include "formats/deflate.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "formats/package.h"

namespace vantrim {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Entries are given as action, folder, name, stamp and data. The edges chosen are a negative
// pacing, a folder given as basefolder, a 70000-byte entry, an empty entry in an empty folder, and
// an empty removal string.
Package samplePackage() {
    Package p;
    p.head = {"MV Nordlys", "{program files}\\Vantrim"};
    p.program = "bin\\Vantrim.exe";
    p.pacing = -3;
    p.shortcut = "Vantrim 2.0";
    p.entries = {
        {0, "basefolder", "readme.txt", 0x52A76841, bytesOf("hello")},
        {0x103, "bin\\data", "ships.db", 0x52A76842, bytesOf(std::string(70000, 's'))},
        {4, "", "empty.cfg", 0x52A76843, {}},
    };
    p.removal = {"bin\\*.tmp", "\\old?.log", ""};
    return p;
}

std::string packageBytes(const Package& p) {
    MemoryStream out;
    writePackage(out, p);
    return out.text();
}

std::string cabinetBytes(const Package& p) {
    MemoryStream out;
    writeCabinet(out, p);
    return out.text();
}

// A package whose head is p's and whose cabinet is the given bytes, deflated.
std::string withCabinet(const Package& p, const std::string& cabinet) {
    // The head strings are written directly and the given bytes deflated behind them, so any
    // cabinet, even a broken one, sits after a valid head.
    MemoryStream out, raw(cabinet);
    writeString(out, p.head.ship);
    writeString(out, p.head.folder);
    deflateWholeStream(raw, out);
    return out.text();
}

// Gives the message of an Error from readPackage, or "(no error)" when reading succeeds.
std::string readError(const std::string& bytes) {
    MemoryStream s(bytes);
    try {
        readPackage(s);
    } catch (const Error& e) {
        return e.message();
    }
    return "(no error)";
}

TEST(Package, WriterAndReaderAreInverses) {
    const Package p = samplePackage();
    MemoryStream s(packageBytes(p));
    const Package back = readPackage(s);
    EXPECT_EQ(back.head.ship, p.head.ship);
    EXPECT_EQ(back.head.folder, p.head.folder);
    EXPECT_EQ(back.program, p.program);
    // Compared with the literal, so a negative pacing must survive the round trip as a signed
    // value.
    EXPECT_EQ(back.pacing, -3);
    EXPECT_EQ(back.shortcut, p.shortcut);
    ASSERT_EQ(back.entries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.entries[i].action, p.entries[i].action);
        EXPECT_EQ(back.entries[i].folder, p.entries[i].folder);
        EXPECT_EQ(back.entries[i].name, p.entries[i].name);
        EXPECT_EQ(back.entries[i].stamp, p.entries[i].stamp);
        EXPECT_EQ(back.entries[i].data, p.entries[i].data);
    }
    EXPECT_EQ(back.removal, p.removal);
}

TEST(Package, HeadIsTwoUncompressedStringFields) {
    const std::string bytes = packageBytes(samplePackage());
    // A 4-byte little-endian length of 10, then the ship name: 14 bytes.
    EXPECT_EQ(bytes.substr(0, 14), std::string("\x0A\0\0\0MV Nordlys", 14));
    MemoryStream s(bytes);
    const PackageHead head = readPackageHead(s);
    EXPECT_EQ(head.ship, "MV Nordlys");
    EXPECT_EQ(head.folder, "{program files}\\Vantrim");
    s.seek(0);
    skipPackageHead(s);
    // Two 4-byte lengths, 10 name bytes and 23 folder bytes: the cabinet starts at offset 41.
    EXPECT_EQ(s.position(), 8 + 10 + 23);
}

TEST(Package, CabinetLayoutFieldByField) {
    Package p;
    p.program = "a.exe";
    p.pacing = 20;
    p.shortcut = "A";
    p.entries = {{3, "", "f", 0x01020304, bytesOf("xy")}};
    p.removal = {"\\*"};
    // The explicit length, 51, is needed because the literal holds zero bytes. The stamp
    // 0x01020304 is stored low byte first. The removal string follows the entry with no count of
    // its own.
    EXPECT_EQ(cabinetBytes(p), std::string("\5\0\0\0a.exe"
                                           "\x14\0\0\0"
                                           "\1\0\0\0A"
                                           "\1\0\0\0"
                                           "\3\0\0\0" "\0\0\0\0" "\1\0\0\0f" "\4\3\2\1" "\2\0\0\0xy"
                                           "\2\0\0\0\\*",
                                           5 + 4 + 4 + 4 + 5 + 4 + 4 + 5 + 4 + 6 + 6));
}

TEST(Package, InflateCabinetSkipsTheHeadAndIgnoresTrailingBytes) {
    const Package p = samplePackage();
    MemoryStream package(packageBytes(p) + "TRAILING"), cabinet;
    // The head is skipped and decoding stops at the end of the Deflate data, so "TRAILING" never
    // reaches the cabinet.
    inflateCabinet(package, cabinet);
    EXPECT_EQ(cabinet.text(), cabinetBytes(p));
}

TEST(Package, RemovalWalk) {
    Package p = samplePackage();
    MemoryStream three(cabinetBytes(p));
    three.seek(99);   // the walk starts from the cabinet's start wherever the position is
    // Three strings, the last one empty, each kept as written.
    EXPECT_EQ(readRemovalList(three), (std::vector<std::string>{"bin\\*.tmp", "\\old?.log", ""}));

    p.removal.clear();
    MemoryStream none(cabinetBytes(p));
    // No removal strings gives an empty list, not an error.
    EXPECT_TRUE(readRemovalList(none).empty());

    // Cut inside the last entry's data: the walk skips past the end and finds no list.
    p.entries.back().data = bytesOf("0123456789");
    const std::string whole = cabinetBytes(p);
    // Four bytes off the end falls inside the 10 data bytes.
    MemoryStream cutInData(whole.substr(0, whole.size() - 4));
    EXPECT_TRUE(readRemovalList(cutInData).empty());

    // Cut before the last entry's data: the next read fails before anything is returned.
    MemoryStream cutInHeader(whole.substr(0, whole.size() - 16));
    EXPECT_THROW(readRemovalList(cutInHeader), Error);
}

TEST(Package, TheWalkMovesPastWhatAnEntryLeftAndReadsTheListOnlyWhenAsked) {
    const Package p = samplePackage();
    const std::string cabinet = cabinetBytes(p);
    for (const bool withList : {false, true}) {
        SCOPED_TRACE(withList);
        MemoryStream s(cabinet);
        std::vector<std::string> seen;
        CabinetPlace place;
        CabinetVisitor visitor{.onHeader = [&](const CabinetHeader& h) { seen.push_back(h.shortcut); },
                               .onEntry =
                                   [&](const EntryHeader& e, Stream& data) {
                                       // reads two bytes at most of each entry's data
                                       std::string first(std::min<std::uint32_t>(e.size, 2), '\0');
                                       data.readExact(first.data(), first.size());
                                       seen.push_back(e.name + "=" + first + " at " + std::to_string(place.index) +
                                                      " of " + std::to_string(place.entryCount));
                                   },
                               .place = &place};
        // onRemoval is set only for the second pass, and only then are the removal strings read.
        if (withList) visitor.onRemoval = [&](std::string&& text) { seen.push_back("remove " + text); };
        walkCabinet(s, visitor);
        std::vector<std::string> expected{"Vantrim 2.0", "readme.txt=he at 1 of 3", "ships.db=ss at 2 of 3",
                                          "empty.cfg= at 3 of 3"};
        if (withList) expected.insert(expected.end(), {"remove bin\\*.tmp", "remove \\old?.log", "remove "});
        EXPECT_EQ(seen, expected);
        // Without a list the position stops before the removal strings: (4 + 9) + (4 + 9) + 4 = 30
        // bytes stay unread.
        EXPECT_EQ(s.position(), withList ? s.size() : s.size() - (4 + 9) - (4 + 9) - 4);
    }
}

TEST(Package, CutAndCorruptPackagesNameWhereTheyBroke) {
    const Package p = samplePackage();
    const std::string whole = packageBytes(p);
    const std::string cabinet = cabinetBytes(p);
    const std::size_t headSize = 8 + 10 + 23;
    // Offsets in the cabinet: program path field 4 + 15, pacing 4, shortcut 4 + 11, count 4.
    const std::size_t entriesAt = 19 + 4 + 15 + 4;
    // The first entry is action 4, "basefolder" 4 + 10, "readme.txt" 4 + 10, stamp 4, data length
    // 4 and "hello" 5, so entry 2 starts at 87.
    const std::size_t entry2At = entriesAt + 4 + 14 + 14 + 4 + 4 + 5;
    Package many = p;
    many.removal.clear();
    std::string manyCabinet = cabinetBytes(many);
    // The low byte of the little-endian count, making 5 while the data holds three entries.
    manyCabinet[entriesAt - 4] = 5;   // five entries announced, three present

    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty file", "", "package head: Stream read error"},
        {"cut in the ship name", whole.substr(0, 9), "package head: Stream read error"},
        {"cut in the folder count", whole.substr(0, 16), "package head: Stream read error"},
        {"ends right after the head", whole.substr(0, headSize),
         "cabinet: Compressed stream is possibly corrupted (unexpected end of compressed data)"},
        {"cut in the compressed cabinet", whole.substr(0, headSize + 40),
         "cabinet: Compressed stream is possibly corrupted (unexpected end of compressed data)"},
        {"not Deflate data", whole.substr(0, headSize) + "\xFF\xFF\xFF\xFF",
         "cabinet: Compressed stream is possibly corrupted (invalid block type)"},
        {"empty cabinet", withCabinet(p, ""), "cabinet: The cabinet file seems to be empty"},
        {"cabinet cut in its header", withCabinet(p, cabinet.substr(0, 21)), "cabinet header: Stream read error"},
        {"cut in the second entry's fields", withCabinet(p, cabinet.substr(0, entry2At + 10)),
         "entry 2 of 3: Stream read error"},
        {"cut in the second entry's data", withCabinet(p, cabinet.substr(0, entry2At + 4 + 12 + 12 + 4 + 4 + 100)),
         "entry 2 of 3 (ships.db): data of 70000 bytes, but the cabinet has 100 left"},
        {"cut in a removal string", withCabinet(p, cabinet.substr(0, cabinet.size() - 6)),
         "removal string 2: Stream read error"},
        {"count larger than the entries", withCabinet(p, manyCabinet), "entry 4 of 5: Stream read error"},
        {"count of 2^31", withCabinet(p, cabinet.substr(0, entriesAt - 4) + std::string("\0\0\0\x80", 4)),
         "cabinet header: entry count 2147483648 is out of range"},
    };
    // The cuts map to messages as follows. 9 bytes stop inside the ship name, 16 inside the folder
    // length, and 21 cabinet bytes inside pacing. entry2At + 10 stops in entry 2's folder. The
    // 100-byte case counts 4 + 12 + 12 + 4 + 4 to reach ships.db's data. Cutting 6 bytes reaches
    // into the second removal string. The count 00 00 00 80 reads as 2147483648 and is refused in
    // the header.
    for (const auto& c : cases) EXPECT_EQ(readError(c.bytes), c.error) << c.name;
}

TEST(Package, LinkFileName) {
    const struct {
        const char* shortcut;
        const char* link;
    } cases[] = {
        {"Vantrim.exe", "Vantrim.lnk"},
        {"Vantrim", "Vantrim.lnk"},
        {"Vantrim 2.0", "Vantrim 2.lnk"},
        {"a.b.c", "a.b.lnk"},
        {"", ".lnk"},
    };
    // The part after the last dot is replaced by ".lnk", even "0" in "Vantrim 2.0"; a name with no
    // dot gets ".lnk" appended.
    for (const auto& c : cases) EXPECT_EQ(linkFileName(c.shortcut), c.link) << c.shortcut;
}

TEST(Package, EntryFoldersThatMeanTheInstallFolder) {
    // Only an empty folder or basefolder and basepath in any letter case qualify.
    for (const char* folder : {"", "basefolder", "BaseFolder", "BASEPATH", "basePath"})
        EXPECT_TRUE(meansInstallFolder(folder)) << folder;
    // Anything else is refused: a leading space, a subfolder, a prefix, a longer word or a bare
    // separator.
    for (const char* folder : {"bin", " basefolder", "basefolder\\bin", "base", "basefolders", "\\"})
        EXPECT_FALSE(meansInstallFolder(folder)) << folder;
}

} // namespace
} // namespace vantrim
