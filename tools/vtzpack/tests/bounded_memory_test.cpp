// Listing and extracting a package or a backup archive takes a small, fixed part of its
// content's size: the content is never held whole, decoded or compressed (the commands may hold
// 64 MiB whatever the size; a content three times this test's bound shows a command that holds
// it). Every allocation through operator new in this program is counted, and
// the most held at once during a command is what the test checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <vector>

#include "formats/deflate.h"
#include "formats/fields.h"
#include "formats/file_stream.h"
#include "formats/package.h"
#include "formats/tests/temp_folder.h"
#include "tools/vtzpack/backup_listing.h"
#include "tools/vtzpack/extract.h"
#include "tools/vtzpack/listing.h"

namespace {

std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> most{0};
constexpr std::size_t kHeader = 16;   // keeps the size and the alignment of what follows

} // namespace

void* operator new(std::size_t n) {
    auto* block = static_cast<unsigned char*>(std::malloc(n + kHeader));
    if (!block) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = n;
    const std::int64_t now = held += static_cast<std::int64_t>(n);
    for (std::int64_t seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    return block + kHeader;
}

void operator delete(void* p) noexcept {
    if (!p) return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    held -= static_cast<std::int64_t>(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace vantrim::vtzpack {
namespace {

using vantrim::testing::TempFolder;

constexpr std::uint32_t kContent = 24u << 20;   // three times what the commands may hold for it
constexpr std::int64_t kBound = 8 << 20;        // what these commands may take for it
constexpr std::size_t kPiece = 1 << 20;

// The most that the step held at once beyond what was held before it.
template <typename Step>
std::int64_t mostHeldBy(Step step) {
    const std::int64_t before = held;
    most = before;
    step();
    return most - before;
}

// A package with one entry of kContent zero bytes (its cabinet compresses to little), written
// in pieces.
void writeLargePackage(const std::string& path) {
    FileStream file(path, OpenMode::Create);
    writePackageHead(file, {"MV Large", "C:\\Large"});
    DeflateWriter cabinet(file, kCabinetSyncSpacing, kPackageDeflate);
    writeCabinetHeader(cabinet, {"big.bin", 0, "Big", 1});
    writeEntryHeader(cabinet, {0, "data", "big.bin", 0x52A76841, kContent});
    const std::vector<std::uint8_t> zeros(kPiece);
    for (std::uint32_t left = kContent; left > 0; left -= static_cast<std::uint32_t>(kPiece))
        cabinet.writeExact(zeros.data(), kPiece);
    writeString(cabinet, "bin\\*.tmp");
    cabinet.finish();
}

// A backup archive with one record of kContent zero bytes in stored blocks, so that its
// compressed bytes are as many as the content's.
void writeLargeArchive(const std::string& path) {
    constexpr std::uint32_t kBlock = 65535;
    const std::uint32_t blocks = (kContent + kBlock - 1) / kBlock;
    FileStream file(path, OpenMode::Create);
    writeString(file, "C:\\Large");
    writeBackupRecordHeader(file, {"C:\\Large\\big.bin", 0x52A76841, blocks * 5 + kContent});
    const std::vector<std::uint8_t> zeros(kBlock);
    for (std::uint32_t left = kContent; left > 0;) {
        const std::uint32_t n = std::min(left, kBlock);
        left -= n;
        const std::uint8_t header[5] = {static_cast<std::uint8_t>(left == 0 ? 1 : 0), static_cast<std::uint8_t>(n),
                                        static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(~n),
                                        static_cast<std::uint8_t>(~n >> 8)};
        file.writeExact(header, sizeof header);
        file.writeExact(zeros.data(), n);
    }
}

TEST(BoundedMemory, ListingALargePackageHoldsNoneOfItsContent) {
    TempFolder dir;
    const std::string package = dir / "Large.vtz";
    writeLargePackage(package);
    PackageListing listing;
    const std::int64_t most = mostHeldBy([&] {
        FileStream file(package, OpenMode::Read);
        listing = readPackageListing(file);
    });
    EXPECT_LT(most, kBound);
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].size, kContent);
    EXPECT_EQ(listing.removal, std::vector<std::string>{"bin\\*.tmp"});
}

TEST(BoundedMemory, ExtractingALargePackageHoldsNoneOfItsContent) {
    TempFolder dir;
    const std::string package = dir / "Large.vtz";
    writeLargePackage(package);
    std::vector<std::string> lines;
    const std::int64_t most = mostHeldBy([&] {
        ExtractOptions options;
        options.folder = dir / "out";
        extractPackage(package, options, [&](const std::string& line) { lines.push_back(line); });
    });
    EXPECT_LT(most, kBound);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(dir / "out") / "data" / "big.bin"), kContent);
}

TEST(BoundedMemory, ListingALargeBackupHoldsNoneOfItsRecord) {
    TempFolder dir;
    const std::string archive = dir / "Large.vtb";
    writeLargeArchive(archive);
    BackupListing listing;
    const std::int64_t most = mostHeldBy([&] {
        FileStream file(archive, OpenMode::Read);
        listing = readBackupListing(file);
    });
    EXPECT_LT(most, kBound);
    ASSERT_EQ(listing.records.size(), 1u);
    EXPECT_EQ(listing.records[0].size, kContent);
}

TEST(BoundedMemory, ExtractingALargeBackupHoldsNoneOfItsRecord) {
    TempFolder dir;
    const std::string archive = dir / "Large.vtb";
    writeLargeArchive(archive);
    std::vector<std::string> lines;
    const std::int64_t most = mostHeldBy([&] {
        ExtractOptions options;
        options.folder = dir / "out";
        extractBackup(archive, options, [&](const std::string& line) { lines.push_back(line); });
    });
    EXPECT_LT(most, kBound);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(dir / "out") / "big.bin"), kContent);
}

} // namespace
} // namespace vantrim::vtzpack
