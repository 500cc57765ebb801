/*
 * Drives the install through InstallFixture with a scripted volume. options.volumeSpace records
 * each folder it is asked about and returns the test's VolumeSpace, whose free bytes each test
 * sets before it calls install(). File sizes are counted in 4096-byte clusters, so an entry of 1
 * MB + 1 byte takes 257 clusters. The cases check what each entry action adds to the need and what
 * the run frees first, such as the removal list, shrinking writes and replaced files. They also
 * check that a refusal leaves the files and the desktop as they were. The last test uses the
 * default options to check the system's own figure.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "engine/shell/volume_space.h"
#include "engine/tests/install_fixture.h"

// Before the first deletion the install compares what it will write with the free space of
// the install folder's volume, so that a disk too full for the package is refused at once.
namespace vantrim::testing {
namespace {

// 1 048 576 bytes; the error texts print needed megabytes rounded up and free ones rounded down
// (1.5 MB free shows as 1).
constexpr std::uint64_t kMegabyte = 1024 * 1024;
constexpr std::uint64_t kCluster = 4096;

class SpaceCheckTest : public InstallFixture {
protected:
    SpaceCheckTest() {
        // The lambda reads volume on each call, so a test can change freeBytes or reset it between
        // installs; nullopt stands for an unknown free space.
        options.volumeSpace = [this](const std::string& folder) {
            asked.push_back(folder);
            return volume;
        };
        // An eight-byte file that takes one cluster; the removal list deletes it before any entry
        // is written, and that cluster is credited.
        existing("old.tmp", "obsolete");
        package.removal = {"\\old.tmp"};
    }
    // Entries of 1 MB + 1 byte each: two clusters more than a megabyte apiece.
    void entriesOfAMegabyte(int count, std::uint32_t action = 0) {
        for (int i = 0; i < count; ++i)
            package.entries.push_back(entry(action, "", "f" + std::to_string(i) + ".bin", std::string(kMegabyte + 1, 'x')));
    }
    // Each entry rounds up to 257 clusters: need(3) = 3 × 1 052 672 = 3 157 888 bytes.
    std::uint64_t need(int megabyteEntries) const { return megabyteEntries * (kMegabyte + kCluster); }

    std::optional<VolumeSpace> volume = VolumeSpace{"C:\\", 0, kCluster};
    std::vector<std::string> asked;
};

TEST_F(SpaceCheckTest, APackageThatFitsInstallsAsBefore) {
    entriesOfAMegabyte(3);
    // With old.tmp's cluster credited, the limit is need(3) − kCluster, as the "one byte short"
    // case below shows, so this leaves one cluster to spare.
    volume->freeBytes = need(3);   // exactly enough
    ASSERT_TRUE(install()) << state.log.back();
    // The volume is asked once, and for the install folder itself.
    EXPECT_EQ(asked, (std::vector<std::string>{state.installFolder}));
    EXPECT_FALSE(exists("old.tmp"));
    EXPECT_EQ(content("f2.bin").size(), kMegabyte + 1);
    // The deletion after a passed check is the second log line, after the unpacking line.
    EXPECT_EQ(state.log[1], " Deleted original " + state.installFolder + "\\\\old.tmp");
}

TEST_F(SpaceCheckTest, APackageThatDoesNotFitTouchesNothing) {
    entriesOfAMegabyte(3);
    const struct {
        const char* name;
        std::uint64_t free;
        const char* error;
    } cases[] = {
        // The removal list frees one cluster (old.tmp) before the entries are written.
        {"one byte short", need(3) - kCluster - 1,
         "Not enough free space on C:\\ to install: the package needs 4 MB and 3 MB are free. Free some space there, "
         "or choose a folder on another drive."},
        {"nothing free", 0,
         "Not enough free space on C:\\ to install: the package needs 4 MB and 0 MB are free. Free some space there, "
         "or choose a folder on another drive."},
        {"a megabyte and a half free", kMegabyte + kMegabyte / 2,
         "Not enough free space on C:\\ to install: the package needs 4 MB and 1 MB are free. Free some space there, "
         "or choose a folder on another drive."},
    };
    // The same package serves every case, since a refusal changes nothing on the disk; the log and
    // the events are cleared so that only this run is compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        volume->freeBytes = c.free;
        state.log.clear();
        host.events.clear();
        EXPECT_FALSE(install());
        // Net need: 3 157 888 − 4096 = 3 153 792 bytes, which is over 3 MB and so shows as 4 MB;
        // the free space of 3 153 791 bytes shows as 3 MB.
        const std::string error = std::string(c.error);
        EXPECT_EQ(state.log.lines(), (std::vector<std::string>{" Unpacking compressed data .. ", " ERROR: " + error}));
        EXPECT_EQ(host.only("notice"), (std::vector<std::string>{"notice ERROR: " + error}));
        // Nothing was deleted or written, and nothing was put on the desktop.
        EXPECT_TRUE(exists("old.tmp"));
        EXPECT_FALSE(exists("f0.bin"));
        EXPECT_TRUE(std::filesystem::is_empty(desktop()));
    }
}

TEST_F(SpaceCheckTest, WhatEachActionCounts) {
    existing("same.bin", std::string(kMegabyte, 'o'));    // overwritten by as much: no growth
    existing("grows.bin", std::string(kCluster, 'o'));    // overwritten by 1 MB + 1
    existing("kept.bin", "o");                             // action 2: stays
    existing("asked.bin", "o");                            // action 3: may be kept as .bak
    const std::string megabyte(kMegabyte, 'x');
    package.entries = {entry(0, "", "same.bin", megabyte), entry(0, "", "grows.bin", megabyte + "x"),
                       entry(2, "", "kept.bin", megabyte), entry(3, "", "asked.bin", megabyte),
                       entry(1, "", "new.bin", "x"), entry(4, "", "never.bin", megabyte), entry(9, "", "other.bin", megabyte),
                       entry(0, "", "empty.bin", "")};
    // One answer, No, for asked.bin's prompt; per the comment above, the old file may then be kept
    // as .bak, so the full megabyte still counts.
    host.overwriteAnswers = {{kResultNo, false}};
    // grows.bin: 1 MB + 1 cluster - 1 cluster; asked.bin: 1 MB; new.bin: one cluster; less the
    // cluster of old.tmp, which the removal list deletes first.
    const std::uint64_t needed = kMegabyte + kMegabyte + kCluster - kCluster;
    // 2 097 151 bytes free shows as 1 MB, against 2 MB needed.
    volume->freeBytes = needed - 1;
    EXPECT_FALSE(install());
    EXPECT_EQ(state.log.back(), " ERROR: Not enough free space on C:\\ to install: the package needs 2 MB and 1 MB are "
                                "free. Free some space there, or choose a folder on another drive.");
    volume->freeBytes = needed;
    // Refilled so that the second run starts with exactly one answer, whatever the first run took.
    host.overwriteAnswers = {{kResultNo, false}};
    EXPECT_TRUE(install()) << state.log.back();
}

// What the run frees before it writes is credited, and only that: an update that fits only
// once its removals and in-place replacements are done installs, one that needs a megabyte
// more than is free is refused before anything changes.
TEST_F(SpaceCheckTest, WhatTheRunFreesIsCredited) {
    const std::string megabyte(kMegabyte, 'x');
    const struct {
        const char* name;
        std::function<void()> arrange;
        // Each case has one cluster free, so it fits only if what the run frees covers all its
        // growth beyond one cluster.
        bool fits;   // with one cluster free
    } cases[] = {
        {"a removed file makes room for a new one",
         [&] {
             // Deleting the 256-cluster file makes room for the 256 clusters of new.bin.
             existing("old.tmp", megabyte);
             package.entries = {entry(0, "", "new.bin", megabyte)};
         },
         true},
        {"a file overwritten in place",
         [&] { existing("same.bin", megabyte); package.entries = {entry(0, "", "same.bin", megabyte + "x")}; }, true},
        {"an older .bak that the old file replaces",
         [&] {
             // action 3 on an empty entry adds nothing, so only kept.bin's megabyte must be
             // covered by the .bak it replaces.
             existing("kept.bin", "o");
             existing("kept.bin.bak", megabyte);
             package.entries = {entry(1, "", "kept.bin", megabyte), entry(3, "", "asked.bin", "")};
         },
         true},
        {"an empty entry that empties a file first",
         [&] {
             existing("emptied.bin", megabyte);
             package.entries = {entry(0, "", "emptied.bin", ""), entry(0, "", "new.bin", megabyte)};
         },
         true},
        {"the room an entry frees is there for the later ones",
         [&] {
             existing("shrinks.bin", megabyte);
             package.entries = {entry(0, "", "shrinks.bin", "small"), entry(2, "", "new.bin", megabyte)};
         },
         true},
        {"a removed file that an entry writes again is not credited twice",
         [&] {
             // The removal frees old.tmp's megabyte once, but two megabytes are written, so the
             // net need is 1 MB.
             existing("old.tmp", megabyte);
             package.entries = {entry(0, "", "old.tmp", megabyte), entry(0, "", "new.bin", megabyte)};
         },
         false},
        {"a file that the removal list cannot delete",
         [&] {
             existing("old.tmp", megabyte);
             // The removal fails on a read-only file, so nothing is credited for it.
             SetFileAttributesA(target("old.tmp").c_str(), FILE_ATTRIBUTE_READONLY);
             package.entries = {entry(0, "", "new.bin", megabyte)};
         },
         false},
        {"a file kept by action 2 after the removal list deleted it",
         [&] {
             // Once the removal deletes old.tmp, action 2 has nothing to keep and writes it again,
             // using the room the deletion freed.
             existing("old.tmp", megabyte);
             package.entries = {entry(2, "", "old.tmp", megabyte)};
         },
         true},
        {"the same but with another megabyte to write",
         [&] {
             existing("old.tmp", megabyte);
             package.entries = {entry(2, "", "old.tmp", megabyte), entry(0, "", "more.bin", megabyte)};
         },
         false},
        {"files into a new folder after a file that shrinks",
         [&] {
             // Room is followed entry by entry, in order. Shrinking first frees 255 more clusters,
             // so a.bin and b.bin both fit. In the next case, a.bin takes the removal's room, and
             // b.bin then fails before the shrink comes.
             existing("old.tmp", megabyte);
             existing("shrinks.bin", megabyte);
             package.entries = {entry(0, "", "shrinks.bin", "small"), entry(0, "new", "a.bin", megabyte),
                                entry(0, "new", "b.bin", megabyte)};
         },
         true},
        {"the same files before it",
         [&] {
             existing("old.tmp", megabyte);
             existing("shrinks.bin", megabyte);
             package.entries = {entry(0, "new", "a.bin", megabyte), entry(0, "new", "b.bin", megabyte),
                                entry(0, "", "shrinks.bin", "small")};
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the read-only flag from an earlier case so that the folder can be emptied; if the
        // file is missing, the call just fails.
        SetFileAttributesA(target("old.tmp").c_str(), FILE_ATTRIBUTE_NORMAL);
        // Each case starts only from what arrange makes; the removal list still names old.tmp, so
        // cases that need the file create it again.
        std::filesystem::remove_all(state.installFolder);
        package.entries.clear();
        c.arrange();
        volume->freeBytes = kCluster;
        state.log.clear();
        host.events.clear();
        if (c.fits) {
            EXPECT_TRUE(install()) << state.log.back();
        } else {
            EXPECT_FALSE(install());
            // Every refused case nets 1 MB, and 4096 free bytes round down to 0 MB.
            EXPECT_EQ(state.log.lines(), (std::vector<std::string>{
                                     " Unpacking compressed data .. ",
                                     " ERROR: Not enough free space on C:\\ to install: the package needs 1 MB and 0 MB "
                                     "are free. Free some space there, or choose a folder on another drive."}));
            // The refusal comes before the removal list, so old.tmp keeps its megabyte.
            EXPECT_EQ(content("old.tmp"), megabyte);
        }
    }
    // Leaves old.tmp writable once the loop is over.
    SetFileAttributesA(target("old.tmp").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(SpaceCheckTest, AnUnknownFreeSpaceGoesOn) {
    entriesOfAMegabyte(2);
    // With an unknown free space, the install goes on without a check.
    volume.reset();
    ASSERT_TRUE(install()) << state.log.back();
    EXPECT_FALSE(exists("old.tmp"));
    EXPECT_TRUE(exists("f1.bin"));
}

TEST_F(SpaceCheckTest, TheSystemsFigurePassesAnOrdinaryInstall) {
    // Replaces the scripted volumeSpace with the system's; the desktop stays the fixture's folder.
    options = defaultInstallOptions();
    options.desktopFolder = [this] { return desktop(); };
    entriesOfAMegabyte(2);
    ASSERT_TRUE(install()) << state.log.back();
    EXPECT_TRUE(exists("f1.bin"));
    // The volume of a folder that does not exist yet is that of its nearest existing parent.
    const auto space = volumeSpaceOf(state.installFolder + "\\not\\there\\yet");
    ASSERT_TRUE(space.has_value());
    EXPECT_GT(space->freeBytes, 0u);
    // Only plausibility bounds are checked, as the real figures depend on the machine.
    EXPECT_GE(space->clusterSize, 512u);
    EXPECT_EQ(space->root.size(), 3u) << space->root;   // a drive's root, such as "C:\"
    EXPECT_EQ(space->root.substr(1), ":\\");
}

} // namespace
} // namespace vantrim::testing
