#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "engine/shell/volume_space.h"
#include "engine/tests/install_fixture.h"

// Before the first deletion the install compares what it will write with the free space of
// the install folder's volume, so that a disk too full for the package is refused at once.
namespace vantrim::testing {
namespace {

constexpr std::uint64_t kMegabyte = 1024 * 1024;
constexpr std::uint64_t kCluster = 4096;

class SpaceCheckTest : public InstallFixture {
protected:
    SpaceCheckTest() {
        options.volumeSpace = [this](const std::string& folder) {
            asked.push_back(folder);
            return volume;
        };
        existing("old.tmp", "obsolete");
        package.removal = {"\\old.tmp"};
    }
    // Entries of 1 MB + 1 byte each: two clusters more than a megabyte apiece.
    void entriesOfAMegabyte(int count, std::uint32_t action = 0) {
        for (int i = 0; i < count; ++i)
            package.entries.push_back(entry(action, "", "f" + std::to_string(i) + ".bin", std::string(kMegabyte + 1, 'x')));
    }
    std::uint64_t need(int megabyteEntries) const { return megabyteEntries * (kMegabyte + kCluster); }

    std::optional<VolumeSpace> volume = VolumeSpace{"C:\\", 0, kCluster};
    std::vector<std::string> asked;
};

TEST_F(SpaceCheckTest, APackageThatFitsInstallsAsBefore) {
    entriesOfAMegabyte(3);
    volume->freeBytes = need(3);   // exactly enough
    ASSERT_TRUE(install()) << state.log.back();
    EXPECT_EQ(asked, (std::vector<std::string>{state.installFolder}));
    EXPECT_FALSE(exists("old.tmp"));
    EXPECT_EQ(content("f2.bin").size(), kMegabyte + 1);
    EXPECT_EQ(state.log[1], " Deleted original " + state.installFolder + "\\\\old.tmp");
}

TEST_F(SpaceCheckTest, APackageThatDoesNotFitTouchesNothing) {
    entriesOfAMegabyte(3);
    const struct {
        const char* name;
        std::uint64_t free;
        const char* error;
    } cases[] = {
        {"one byte short", need(3) - 1,
         "Not enough free space on C:\\ to install: the package needs 4 MB and 3 MB are free."},
        {"nothing free", 0, "Not enough free space on C:\\ to install: the package needs 4 MB and 0 MB are free."},
        {"a megabyte and a half free", kMegabyte + kMegabyte / 2,
         "Not enough free space on C:\\ to install: the package needs 4 MB and 1 MB are free."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        volume->freeBytes = c.free;
        state.log.clear();
        host.events.clear();
        EXPECT_FALSE(install());
        const std::string error = std::string(c.error);
        EXPECT_EQ(state.log, (std::vector<std::string>{" Unpacking compressed data .. ", " ERROR: " + error}));
        EXPECT_EQ(host.only("notice"), (std::vector<std::string>{"notice ERROR: " + error}));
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
    host.overwriteAnswers = {{kResultNo, false}};
    // grows.bin: 1 MB + 1 cluster - 1 cluster; asked.bin: 1 MB; new.bin: one cluster.
    const std::uint64_t needed = kMegabyte + kMegabyte + kCluster;
    volume->freeBytes = needed - 1;
    EXPECT_FALSE(install());
    EXPECT_EQ(state.log.back(), " ERROR: Not enough free space on C:\\ to install: the package needs 3 MB and 2 MB are free.");
    volume->freeBytes = needed;
    host.overwriteAnswers = {{kResultNo, false}};
    EXPECT_TRUE(install()) << state.log.back();
}

TEST_F(SpaceCheckTest, AnUnknownFreeSpaceGoesOn) {
    entriesOfAMegabyte(2);
    volume.reset();
    ASSERT_TRUE(install()) << state.log.back();
    EXPECT_FALSE(exists("old.tmp"));
    EXPECT_TRUE(exists("f1.bin"));
}

TEST_F(SpaceCheckTest, TheSystemsFigurePassesAnOrdinaryInstall) {
    options = defaultInstallOptions();
    options.desktopFolder = [this] { return desktop(); };
    entriesOfAMegabyte(2);
    ASSERT_TRUE(install()) << state.log.back();
    EXPECT_TRUE(exists("f1.bin"));
    // The volume of a folder that does not exist yet is that of its nearest existing parent.
    const auto space = volumeSpaceOf(state.installFolder + "\\not\\there\\yet");
    ASSERT_TRUE(space.has_value());
    EXPECT_GT(space->freeBytes, 0u);
    EXPECT_GE(space->clusterSize, 512u);
    EXPECT_EQ(space->root.size(), 3u) << space->root;   // a drive's root, such as "C:\"
    EXPECT_EQ(space->root.substr(1), ":\\");
}

} // namespace
} // namespace vantrim::testing
