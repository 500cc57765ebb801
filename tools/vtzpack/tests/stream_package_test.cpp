/*
 * Checks that streaming a package gives exactly the bytes of building it whole in memory, and
 * tests the parts beneath that. The SegmentWriter tests feed data in pieces of many sizes on one
 * or three threads and compare the output with one encoder's Deflate stream. They then decode from
 * each sync flush marker with no history, to show that the data can be taken up there. The package
 * tests write a product folder in a TempFolder, turn it into a Manifest, compare streamPackage
 * with writeWholePackage, and read the result back. Others check that a failed build leaves no
 * output and that progress climbs to its totals; the last pins progressLine's wording.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/deflate.h"
#include "formats/memory_stream.h"
#include "formats/package.h"
#include "formats/tests/error_of.h"
#include "formats/tests/temp_folder.h"
#include "formats/tests/test_streams.h"
#include "tools/vtzpack/build_package.h"
#include "tools/vtzpack/progress_meter.h"
#include "tools/vtzpack/segment_writer.h"
#include "tools/vtzpack/stream_package.h"

namespace vantrim::vtzpack {
namespace {

namespace fs = std::filesystem;
using vantrim::testing::TempFolder;
using vantrim::testing::errorOf;
using vantrim::testing::mixedBytes;

// 1,048,576 bytes; sizes below are chosen around multiples of it, where the package's sync points
// are expected.
constexpr std::size_t MiB = 1 << 20;

// The raw Deflate stream's bytes decoded from `offset` on with no history; empty when they
// are no whole stream from there.
std::string inflatedFrom(const std::string& compressed, std::size_t offset) {
    // With -15 inflate expects raw Deflate with a 32 KiB window and no zlib header or checksum, so
    // it can start at any byte of a bare stream.
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return {};
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + offset));
    // The caller keeps offset within the string; size minus offset is the count of bytes left to
    // decode.
    z.avail_in = static_cast<uInt>(compressed.size() - offset);
    int result = Z_OK;
    // Z_OK means more to do. Z_STREAM_END ends a whole stream. Z_BUF_ERROR when input runs out, or
    // Z_DATA_ERROR on a back-reference to bytes before offset, stop the loop and make the result
    // empty.
    while (result == Z_OK) {
        char buffer[65536];
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        result = inflate(&z, Z_NO_FLUSH);
        // Keeps only what this call wrote: the buffer's size less the room left in it.
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return result == Z_STREAM_END ? out : std::string();
}

// Feeds bytes to a SegmentWriter in pieces of writeSize and calls endBlock after piece 0 and every
// blockEvery-th piece after it. With writeSize 300 and blockEvery 2, blocks end after bytes 300,
// 900, 1500 and so on. finish runs even for empty input, and the writer's output comes back as
// text.
std::string segmented(const std::string& bytes, std::int64_t spacing, unsigned threads, SegmentEncoder encode,
                      std::size_t writeSize, std::size_t blockEvery = 0) {
    MemoryStream out;
    SegmentWriter writer(out, spacing, threads, encode);
    for (std::size_t at = 0; at < bytes.size(); at += writeSize) {
        writer.writeExact(bytes.data() + at, std::min(writeSize, bytes.size() - at));
        // at / writeSize is the index of the piece just written; a zero blockEvery ends no blocks.
        if (blockEvery && (at / writeSize) % blockEvery == 0) writer.endBlock();
    }
    writer.finish();
    return out.text();
}

TEST(SegmentWriter, ZlibSegmentsSideBySideGiveTheOneEncodersStream) {
    // Spacings that end the data on a sync point, one byte before and after it, and none.
    for (const std::size_t size : {0u, 1u, 3000u, 2999u, 3001u, 10000u}) {
        // Seeding with the size gives each size different content.
        const std::string bytes = mixedBytes(size, static_cast<unsigned>(size));
        MemoryStream in(bytes), whole;
        // The reference: one encoder with sync points every 1000 bytes.
        deflateWholeStream(in, whole, 1000, kPackageDeflate);
        for (const unsigned threads : {1u, 3u})
            for (const std::size_t writeSize : {1u, 7u, 1000u, 4096u}) {
                SCOPED_TRACE(std::to_string(size) + " bytes, " + std::to_string(threads) + " threads, writes of " +
                             std::to_string(writeSize));
                // Every thread count and write size must reproduce the reference exactly,
                // including one-byte writes that step across each 1000-byte boundary.
                EXPECT_EQ(segmented(bytes, 1000, threads, zlibSegment, writeSize), whole.text());
            }
        // Blocks ended here and there: another stream of the same bytes, the same on any number
        // of threads, with the sync points where they were.
        const std::string blocks = segmented(bytes, 1000, 1, zlibSegment, 300, 2);
        EXPECT_EQ(segmented(bytes, 1000, 3, zlibSegment, 300, 2), blocks);
        EXPECT_EQ(inflatedFrom(blocks, 0), bytes);
        if (size > 1000) {
            EXPECT_NE(blocks, whole.text());
        }
        std::size_t syncPoints = 0;
        // Every occurrence of the four bytes that end an empty stored block, as a sync flush
        // writes them, is tried, because the same bytes can also turn up inside coded data. Only
        // those after which the rest decodes with no history into the data from the next 1000-byte
        // boundary count, in order. So 3001 bytes give 3 and 2999 give 2.
        for (std::size_t at = 0; (at = blocks.find(std::string("\x00\x00\xFF\xFF", 4), at)) != std::string::npos; at += 4)
            syncPoints += inflatedFrom(blocks, at + 4) == bytes.substr(std::min(bytes.size(), (syncPoints + 1) * 1000));
        EXPECT_EQ(syncPoints, size / 1000);
    }
}

TEST(SegmentWriter, ZopfliLeavesASyncPointAfterEverySpacing) {
    if (!haveZopfli()) GTEST_SKIP() << "built without Zopfli";
    // Zopfli takes a quarter of a second even for a small segment: few and small cases.
    for (const std::size_t size : {0u, 2000u, 2001u}) {
        SCOPED_TRACE(size);
        const std::string bytes = mixedBytes(size, 7);
        // Writes of 333 bytes do not divide the spacing, so segment ends fall inside a write.
        const std::string one = segmented(bytes, 1000, 1, zopfliSegment, 333);
        if (size == 2001) {
            // Only this size also runs on three threads, with large writes, to keep Zopfli's time
            // down.
            EXPECT_EQ(segmented(bytes, 1000, 3, zopfliSegment, 4096), one);
        }
        EXPECT_EQ(inflatedFrom(one, 0), bytes);
        // From just after the marker that ends each segment, the rest decodes with no history.
        std::size_t found = 0, at = 0;
        // Visits each multiple of 1000 below size, plus size itself when it is a nonzero multiple:
        // 2000 and 2001 bytes both give 1000 and 2000, and 0 bytes gives none.
        for (std::size_t start = 1000; start < size || (start == size && size > 0); start += 1000) {
            bool decodes = false;
            // at carries over from one start to the next, so markers are searched in stream order;
            // markers from which the rest does not decode are passed over.
            while (!decodes && (at = one.find(std::string("\x00\x00\xFF\xFF", 4), at)) != std::string::npos) {
                at += 4;
                decodes = inflatedFrom(one, at) == bytes.substr(start);
            }
            EXPECT_TRUE(decodes) << "no sync point before byte " << start;
            found += decodes;
        }
        EXPECT_EQ(found, size / 1000);
    }
}

// Sets a product folder up from (path, content) pairs.
struct Product {
    // Shown in SCOPED_TRACE so that a failure names its case.
    const char* label;
    // Paths use '/' and are relative to the product folder; contents are raw bytes.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> removal;
    bool smallestToo;   // Zopfli is slow: only on the smaller ones
};

// Writes each file below dir/product, making its parent folders first, and returns a Manifest
// whose source is that folder. Every other setting is fixed, so the header sizes the 2 MiB case
// counts on (program "p", shortcut "s") hold for every product.
Manifest manifestIn(const TempFolder& dir, const Product& product) {
    fs::create_directories(fs::path(dir.path()) / "product");
    for (const auto& [path, content] : product.files) {
        fs::create_directories((fs::path(dir.path()) / "product" / path).parent_path());
        dir.write("product/" + path, content);
    }
    Manifest m;
    // Given in the single-byte form that parseManifest leaves after converting a UTF-8 ship.
    m.ship = "MV N\xF8rdlys";
    m.folder = "{program files}\\Vantrim";
    m.program = "p";
    m.shortcut = "s";
    m.pacing = 3;
    m.source = fs::path(dir.path()) / "product";
    // Files matching "*.ini" get action 3, so nonzero actions are written too.
    m.actions = {{"*.ini", 3}};
    m.removal = product.removal;
    return m;
}

// The streaming route: scan the product, then write the package as it is read.
std::string streamed(const Manifest& m, Compression compression) {
    MemoryStream out;
    streamPackage(scanProduct(m), out, compression);
    return out.text();
}

// The reference route: the whole Package is built in memory, then written.
std::string wholeInMemory(const Manifest& m, Compression compression) {
    MemoryStream out;
    writeWholePackage(buildPackage(m), out, compression);
    return out.text();
}

TEST(StreamPackage, TheSameBytesAsThePackageBuiltWholeInMemory) {
    // The cabinet's header is 18 bytes (program "p", shortcut "s"), an entry's header 27 bytes
    // with the name "big.bin" in the install folder: the one file below fills the cabinet up to
    // exactly 2 MiB, so that it ends on a sync point.
    const std::string exact(2 * MiB - 18 - 27, 'e');
    const Product products[] = {
        {"no files", {}, {}, true},
        {"one empty file", {{"empty.txt", ""}}, {"bin\\*.tmp"}, true},
        {"small files in folders",
         {{"Setup.ini", "[x]"}, {"readme.txt", "read me"}, {"bin/Vantrim.exe", mixedBytes(70000, 2)},
          {"bin/data/ships.db", ""}},
         {"bin\\*.tmp", ""},
         true},
        {"a file across sync points, then more files",
         {{"a/large.bin", mixedBytes(2 * MiB + 12345, 3)}, {"b/after.txt", mixedBytes(5000, 4)}, {"c.ini", "[c]"}},
         {"\\old?.log"},
         false},
        {"a cabinet that ends on a sync point", {{"big.bin", exact}}, {}, false},
        {"headers across the first sync point",
         {{"a.bin", std::string(MiB - 60, 'a')}, {"b.bin", "b"}, {"c.bin", std::string(100, 'c')}},
         {},
         true},
    };
    for (const Product& product : products) {
        SCOPED_TRACE(product.label);
        TempFolder dir;
        const Manifest m = manifestIn(dir, product);
        // With Default compression both routes must agree to the byte.
        const std::string whole = wholeInMemory(m, Compression::Default);
        EXPECT_EQ(streamed(m, Compression::Default), whole);
        const Package expected = buildPackage(m);
        // Compares against the Package that buildPackage makes, field by field, rather than
        // against the files on disk.
        const auto expectReadsBack = [&](const std::string& bytes) {
            MemoryStream in(bytes);
            const Package p = readPackage(in);
            EXPECT_EQ(p.head.ship, expected.head.ship);
            EXPECT_EQ(p.program, expected.program);
            // An assertion, so the loop below never indexes past either list.
            ASSERT_EQ(p.entries.size(), expected.entries.size());
            for (std::size_t i = 0; i < p.entries.size(); ++i) {
                EXPECT_EQ(p.entries[i].name, expected.entries[i].name);
                EXPECT_EQ(p.entries[i].data, expected.entries[i].data);
            }
            EXPECT_EQ(p.removal, expected.removal);
        };
        expectReadsBack(whole);
        // Smallest compression runs only where Zopfli is built in and the product is marked small
        // enough.
        if (product.smallestToo && haveZopfli()) {
            const std::string smallest = streamed(m, Compression::Smallest);
            EXPECT_EQ(smallest, wholeInMemory(m, Compression::Smallest));
            expectReadsBack(smallest);
        }
    }
}

// A linear congruential generator: each byte comes from bits 23 and up of the new state. These are
// the bytes that the test below expects to be stored rather than compressed.
std::string noise(std::size_t n, unsigned seed) {
    std::string out(n, '\0');
    for (char& c : out) seed = seed * 1103515245u + 12345u, c = static_cast<char>(seed >> 23);
    return out;
}

TEST(StreamPackage, AFileThatDoesNotCompressIsStoredWithLittleOverhead) {
    // zlib's own stored blocks are as short as its coded ones (5 bytes for every 8 KiB or so);
    // in blocks of 64 KiB, 900,000 bytes cost 70. The noise lies across a sync point.
    const std::string around = mixedBytes(700000, 9), packed = noise(900000, 4);
    TempFolder with, without;
    // The two products differ only by b.bin, so their size difference less 900,000 is what storing
    // it costs, entry header included.
    const Manifest m = manifestIn(with, {"", {{"a.txt", around}, {"b.bin", packed}, {"c.txt", "after"}}, {}, false});
    const Manifest n = manifestIn(without, {"", {{"a.txt", around}, {"c.txt", "after"}}, {}, false});
    const std::string package = streamed(m, Compression::Default);
    EXPECT_EQ(package, wholeInMemory(m, Compression::Default));
    const auto overhead = static_cast<std::int64_t>(package.size()) - static_cast<std::int64_t>(streamed(n, Compression::Default).size()) - 900000;
    EXPECT_LT(overhead, 200);
    MemoryStream in(package);
    // Entries come back in the order a.txt, b.bin, c.txt, so index 1 is the noise.
    EXPECT_EQ(readPackage(in).entries[1].data, std::vector<std::uint8_t>(packed.begin(), packed.end()));
}

TEST(StreamPackage, AFailedBuildLeavesNoPackage) {
    // The build fails when a file is not as the scan found it; the progress after the first file
    // is the moment to change the second.
    const struct {
        const char* label;
        // Runs from the progress callback on the second file's path.
        std::function<void(const fs::path& second)> change;
        // Matched as a substring of the message, not as the whole.
        const char* error;   // after the file's path
    } cases[] = {
        {"the file grew", [](const fs::path& f) { TempFolder::writeFile(f.string(), std::string(300000, 'x')); },
         "\" changed while the package was built"},
        {"the file shrank", [](const fs::path& f) { TempFolder::writeFile(f.string(), "x"); },
         "\" changed while the package was built"},
        {"the file is gone", [](const fs::path& f) { fs::remove(f); }, "cannot read \""},
    };
    for (const auto& c : cases)
        for (const bool packageThere : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (packageThere ? ", over a package" : ""));
            TempFolder dir;
            const Manifest m = manifestIn(dir, {"", {{"a.bin", mixedBytes(400000, 5)}, {"b.bin", mixedBytes(200000, 6)}}, {}, false});
            // TempFolder's operator/ yields the path as a string, so ".part" can be appended
            // below.
            const std::string output = dir / "SetupData.vtz";
            if (packageThere) dir.write("SetupData.vtz", "an older package");
            const fs::path second = fs::path(dir.path()) / "product" / "b.bin";
            bool changed = false;
            const std::string error = errorOf([&] {
                buildPackageFile(m, output, Compression::Default, [&](const WorkCount& count) {
                    // Fires once, after the first file is counted; the flag stops a repeat, since
                    // several reports can carry files == 1.
                    if (count.files == 1 && !changed) c.change(second), changed = true;
                });
            });
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            // An older package must survive unchanged, and where none existed none may appear.
            if (packageThere) EXPECT_EQ(TempFolder::read(output), "an older package");
            else EXPECT_FALSE(fs::exists(output));
            // The build's temporary file must be gone on failure as well.
            EXPECT_FALSE(fs::exists(output + ".part"));
        }
}

TEST(StreamPackage, ProductChecksComeBeforeAnyFileIsMade) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows cannot make a file with this name";
#else
    TempFolder dir;
    // The file name "aux.h" counts as a device name despite its extension; a.bin is fine.
    const Manifest m = manifestIn(dir, {"", {{"a.bin", "a"}, {"z/aux.h", "x"}}, {}, false});
    dir.write("SetupData.vtz", "an older package");
    bool told = false;
    EXPECT_EQ(errorOf([&] {
                  buildPackageFile(m, dir / "SetupData.vtz", Compression::Default, [&](const WorkCount&) { told = true; });
              }),
              "the source file \"z/aux.h\" would be refused by every installer (the device name \"aux.h\")");
    // The check must come before any progress report, and before the output or its ".part" file is
    // touched.
    EXPECT_FALSE(told);
    EXPECT_EQ(TempFolder::read(dir / "SetupData.vtz"), "an older package");
    EXPECT_FALSE(fs::exists(dir / "SetupData.vtz.part"));
#endif
}

TEST(StreamPackage, ProgressCountsFilesAndBytesUpToTheTotals) {
    TempFolder dir;
    // Totals are 3 files and 600,000 + 0 + 2 = 600,002 bytes.
    const Manifest m = manifestIn(dir, {"", {{"a.bin", std::string(600000, 'a')}, {"b.bin", ""}, {"c.bin", "cc"}}, {}, false});
    std::vector<WorkCount> told;
    MemoryStream out;
    streamPackage(scanProduct(m), out, Compression::Default, [&](const WorkCount& c) { told.push_back(c); });
    ASSERT_FALSE(told.empty());
    for (const WorkCount& c : told) {
        EXPECT_EQ(c.totalFiles, 3u);
        EXPECT_EQ(c.totalBytes, 600002u);
    }
    // Bytes done never go down from one report to the next.
    for (std::size_t i = 1; i < told.size(); ++i) EXPECT_GE(told[i].bytes, told[i - 1].bytes);
    EXPECT_EQ(told.back().files, 3u);
    EXPECT_EQ(told.back().bytes, 600002u);
    // A first report below 600,000 shows that progress is reported while a.bin is being packed.
    EXPECT_LT(told.front().bytes, 600000u);   // within the large file, not only after it
}

TEST(ProgressLine, FilesMegabytesRateAndTimeLeft) {
    // MB are 10^6 bytes and the rate is bytes over the fifth figure: 120.4 MB in 2.0 s gives 60.2
    // MB/s. Time left rounds up, so 194.2 / 60.2 ≈ 3.2 s prints as 4 s. 300 s prints as "5 min 0
    // s", and 3999 s as "1 h 6 min" with the seconds dropped. With no bytes done there is no rate
    // or time, and with no files the file part is left out.
    const struct {
        ProgressFigures figures;
        const char* line;
    } cases[] = {
        {{812, 2000, 120400000, 314600000, 2.0}, "812 of 2,000 files, 120.4 of 314.6 MB, 60.2 MB/s, 4 s left"},
        {{0, 100000, 0, 102400000, 1.0}, "0 of 100,000 files, 0.0 of 102.4 MB"},
        {{1, 3, 1000000, 301000000, 1.0}, "1 of 3 files, 1.0 of 301.0 MB, 1.0 MB/s, 5 min 0 s left"},
        {{10, 20, 1000000, 4000000000, 1.0}, "10 of 20 files, 1.0 of 4000.0 MB, 1.0 MB/s, 1 h 6 min left"},
        {{0, 0, 50000000, 50000000, 4.0}, "50.0 of 50.0 MB, 12.5 MB/s, 0 s left"},
    };
    for (const auto& c : cases) EXPECT_EQ(progressLine(c.figures), c.line);
}

} // namespace
} // namespace vantrim::vtzpack
