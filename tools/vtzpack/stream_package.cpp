#include "tools/vtzpack/stream_package.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include "formats/deflate.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "formats/file_stream.h"
#include "tools/vtzpack/replace_file.h"
#include "tools/vtzpack/segment_writer.h"

namespace vantrim::vtzpack {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPiece = 256 * 1024;

// Segments in flight take a few MiB each with zlib, about 16 with Zopfli: on every core, and
// with Zopfli on four at most, so that the build stays within 64 MiB.
unsigned cabinetThreads(Compression compression) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return compression == Compression::Smallest ? std::min(cores, 4u) : cores;
}

SegmentWriter cabinetWriter(Stream& destination, Compression compression, unsigned threads) {
    return SegmentWriter(destination, kCabinetSyncSpacing, threads,
                         compression == Compression::Smallest ? zopfliSegment : zlibSegment);
}

// A file's data in blocks of its own: the files of a product differ in kind (text, machine
// code, packed resources), and codes made for the mix of two fit neither. A small file shares
// its block, whose codes would cost more than they save.
constexpr std::uint32_t kOwnBlocksFrom = 4096;

void copyFile(const SourceFile& file, Stream& cabinet, std::vector<char>& piece, WorkCount& count,
              const Progress& progress) {
    std::ifstream in(fs::path(file.path), std::ios::binary);
    if (!in) throw Error("cannot read \"" + utf8Of(file.path) + "\"");
    const auto changed = [&] { return Error("\"" + utf8Of(file.path) + "\" changed while the package was built"); };
    std::uint64_t left = file.size;
    while (left > 0) {
        const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(left, piece.size()));
        in.read(piece.data(), want);
        if (in.bad()) throw Error("cannot read \"" + utf8Of(file.path) + "\"");
        if (in.gcount() != want) throw changed();
        cabinet.writeExact(piece.data(), static_cast<std::size_t>(want));
        left -= static_cast<std::uint64_t>(want);
        count.bytes += static_cast<std::uint64_t>(want);
        if (progress && left > 0) progress(count);
    }
    // A file that grew since the scan would not match the size its entry gives.
    if (in.peek() != std::ifstream::traits_type::eof()) throw changed();
}

} // namespace

void streamPackage(const SourceProduct& product, Stream& destination, Compression compression,
                   const Progress& progress) {
    writePackageHead(destination, product.head);
    SegmentWriter cabinet = cabinetWriter(destination, compression, cabinetThreads(compression));
    writeCabinetHeader(cabinet, {product.program, product.pacing, product.shortcut,
                                 static_cast<std::uint32_t>(product.files.size())});
    std::vector<char> piece(kPiece);
    WorkCount count{0, product.files.size(), 0, product.totalBytes};
    for (const SourceFile& file : product.files) {
        writeEntryHeader(cabinet, {file.action, file.folder, file.name, file.stamp, file.size});
        const bool ownBlocks = file.size >= kOwnBlocksFrom;
        if (ownBlocks) cabinet.endBlock();
        copyFile(file, cabinet, piece, count, progress);
        if (ownBlocks) cabinet.endBlock();
        ++count.files;
        if (progress) progress(count);
    }
    for (const std::string& removal : product.removal) writeString(cabinet, removal);
    cabinet.finish();
}

void writeWholePackage(const Package& package, Stream& destination, Compression compression) {
    writePackageHead(destination, package.head);
    SegmentWriter cabinet = cabinetWriter(destination, compression, 1);
    writeCabinetHeader(cabinet, {package.program, package.pacing, package.shortcut,
                                 static_cast<std::uint32_t>(package.entries.size())});
    for (const PackageEntry& entry : package.entries) {
        const auto size = static_cast<std::uint32_t>(entry.data.size());
        writeEntryHeader(cabinet, {entry.action, entry.folder, entry.name, entry.stamp, size});
        const bool ownBlocks = size >= kOwnBlocksFrom;
        if (ownBlocks) cabinet.endBlock();
        cabinet.writeExact(entry.data.data(), entry.data.size());
        if (ownBlocks) cabinet.endBlock();
    }
    for (const std::string& removal : package.removal) writeString(cabinet, removal);
    cabinet.finish();
}

BuiltPackage buildPackageFile(const Manifest& manifest, const std::string& outputPath, Compression compression,
                              const Progress& progress, const std::function<void(const std::string& writtenPath)>& finish,
                              const BuildOptions& options) {
    const SourceProduct product = scanProduct(manifest, options);
    // Written beside its place and moved there when whole, so that a failed write leaves the
    // package it was to replace as it was.
    const std::string writing = outputPath + ".part";
    BuiltPackage built{product.files.size(), product.removal.size(), 0, product.throughLinks, product.warnings};
    try {
        {
            FileStream out(writing, OpenMode::Create);
            streamPackage(product, out, compression, progress);
            built.bytes = out.size();
        }
        if (finish) {
            finish(writing);
            built.bytes = FileStream(writing, OpenMode::Read).size();
        }
        moveFileOver(writing, outputPath);
    } catch (...) {
        std::remove(writing.c_str());
        throw;
    }
    return built;
}

} // namespace vantrim::vtzpack
