#include "tools/vtzpack/segment_writer.h"

#include <algorithm>
#include <cstdlib>

#include "formats/deflate.h"
#include "formats/error.h"
#include "formats/memory_stream.h"
#include "formats/package.h"

#ifdef VANTRIM_HAVE_ZOPFLI
#include <zopfli/deflate.h>
#include <zopfli/zopfli.h>
#endif

namespace vantrim::vtzpack {

std::vector<std::uint8_t> zlibSegment(const std::vector<std::uint8_t>& segment, bool last) {
    MemoryStream out;
    // A spacing of the segment's size puts the full flush right after its last byte.
    DeflateWriter writer(out, last ? 0 : static_cast<std::int64_t>(segment.size()), kPackageDeflate);
    writer.writeExact(segment.data(), segment.size());
    if (last) writer.finish();
    return out.bytes();
}

bool haveZopfli() {
#ifdef VANTRIM_HAVE_ZOPFLI
    return true;
#else
    return false;
#endif
}

std::vector<std::uint8_t> zopfliSegment(const std::vector<std::uint8_t>& segment, bool last) {
#ifdef VANTRIM_HAVE_ZOPFLI
    std::vector<std::uint8_t> out;
    if (segment.empty()) {
        // Zopfli makes no empty block; this is the one zlib ends an empty stream with.
        if (last) out = {0x03, 0x00};
    } else {
        ZopfliOptions options;
        ZopfliInitOptions(&options);
        unsigned char bits = 0;   // of the last byte, used so far; 0: none, the byte is not there yet
        unsigned char* data = nullptr;
        std::size_t size = 0;
        ZopfliDeflate(&options, 2, last ? 1 : 0, segment.data(), segment.size(), &bits, &data, &size);
        out.assign(data, data + size);
        std::free(data);
        // The unused bits of the last byte are zero; the stored block's three header bits of
        // zero fit behind five or fewer used ones, and the padding to the byte is zero too.
        if (!last && (bits == 0 || bits > 5)) out.push_back(0);
    }
    if (!last) out.insert(out.end(), {0x00, 0x00, 0xFF, 0xFF});
    return out;
#else
    throw Error("this vtzpack was built without Zopfli");
#endif
}

SegmentWriter::SegmentWriter(Stream& destination, std::int64_t syncSpacing, unsigned threads, SegmentEncoder encode)
    : destination_(destination),
      syncSpacing_(static_cast<std::size_t>(syncSpacing)),
      threads_(std::max(1u, threads)),
      encode_(encode) {
    if (syncSpacing <= 0) throw Error("Compression failed (segments need a sync spacing)");
    segment_.reserve(syncSpacing_);
}

void SegmentWriter::seek(std::int64_t position) {
    if (position != taken_) throw Error("Compression failed (a compressed stream cannot seek)");
}

std::size_t SegmentWriter::write(const void* buffer, std::size_t n) {
    if (finished_) throw Error("Compression failed (written after the end)");
    auto* next = static_cast<const std::uint8_t*>(buffer);
    std::size_t left = n;
    while (left > 0) {
        const std::size_t piece = std::min(left, syncSpacing_ - segment_.size());
        segment_.insert(segment_.end(), next, next + piece);
        next += piece;
        left -= piece;
        taken_ += static_cast<std::int64_t>(piece);
        if (segment_.size() == syncSpacing_) send(false);
    }
    return n;
}

void SegmentWriter::finish() {
    if (finished_) return;
    send(true);
    while (!working_.empty()) writeOldest();
    finished_ = true;
}

void SegmentWriter::send(bool last) {
    while (working_.size() >= threads_) writeOldest();
    working_.push_back(std::async(std::launch::async, [encode = encode_, segment = std::move(segment_), last] {
        return encode(segment, last);
    }));
    segment_ = {};
    if (!last) segment_.reserve(syncSpacing_);
}

void SegmentWriter::writeOldest() {
    const std::vector<std::uint8_t> out = working_.front().get();
    working_.pop_front();
    destination_.writeExact(out.data(), out.size());
}

} // namespace vantrim::vtzpack
