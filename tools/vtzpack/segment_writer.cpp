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

namespace {

// A stretch between block ends of this size or more that zlib cannot make smaller is stored
// instead, in blocks of 64 KiB: zlib's own stored blocks are as short as its coded ones, and
// their headers cost 0.06 % of a packed file. A shorter one is not worth what storing costs
// the next stretch: after stored bytes zlib forgets the history it could copy from.
constexpr std::size_t kStoredFrom = 64 * 1024;

// The segment compressed with the stretches marked as stored; the compressed size of each
// stretch where asked.
std::vector<std::uint8_t> zlibSegmentWith(const Segment& segment, bool last, const std::vector<bool>& stored,
                                          std::vector<std::int64_t>* sizes) {
    MemoryStream out;
    const std::vector<std::uint8_t>& bytes = segment.bytes;
    // A spacing of the segment's size puts the full flush right after its last byte.
    DeflateWriter writer(out, last ? 0 : static_cast<std::int64_t>(bytes.size()), kPackageDeflate);
    std::size_t at = 0;
    for (std::size_t i = 0; i <= segment.blockEnds.size(); ++i) {
        const std::size_t end = i < segment.blockEnds.size() ? segment.blockEnds[i] : bytes.size();
        const std::int64_t before = out.size();
        if (stored[i]) writer.setLevel(0);
        writer.writeExact(bytes.data() + at, end - at);
        if (stored[i]) writer.setLevel(kPackageDeflate.level);
        else if (i < segment.blockEnds.size()) writer.endBlock();
        if (sizes) sizes->push_back(out.size() - before);
        at = end;
    }
    if (last) writer.finish();
    return out.bytes();
}

} // namespace

std::vector<std::uint8_t> zlibSegment(const Segment& segment, bool last) {
    std::vector<bool> stored(segment.blockEnds.size() + 1, false);
    std::vector<std::int64_t> sizes;
    std::vector<std::uint8_t> out = zlibSegmentWith(segment, last, stored, &sizes);
    bool any = false;
    std::size_t at = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const std::size_t end = i < segment.blockEnds.size() ? segment.blockEnds[i] : segment.bytes.size();
        stored[i] = end - at >= kStoredFrom && sizes[i] >= static_cast<std::int64_t>(end - at);
        any = any || stored[i];
        at = end;
    }
    return any ? zlibSegmentWith(segment, last, stored, nullptr) : out;
}

#ifdef VANTRIM_HAVE_ZOPFLI
namespace {
constexpr std::size_t kZopfliPart = 128 * 1024;
}
#endif

bool haveZopfli() {
#ifdef VANTRIM_HAVE_ZOPFLI
    return true;
#else
    return false;
#endif
}

std::vector<std::uint8_t> zopfliSegment(const Segment& whole, bool last) {
#ifdef VANTRIM_HAVE_ZOPFLI
    const std::vector<std::uint8_t>& segment = whole.bytes;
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
        // In parts, each with the bytes before it as its window: Zopfli takes about a hundred
        // times the bytes it works on in memory.
        for (std::size_t at = 0; at < segment.size(); at += kZopfliPart) {
            const std::size_t end = std::min(segment.size(), at + kZopfliPart);
            ZopfliDeflatePart(&options, 2, last && end == segment.size() ? 1 : 0, segment.data(), at, end, &bits,
                              &data, &size);
        }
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
    segment_.bytes.reserve(syncSpacing_);
}

std::size_t SegmentWriter::write(const void* buffer, std::size_t n) {
    if (finished_) throw Error("Compression failed (written after the end)");
    auto* next = static_cast<const std::uint8_t*>(buffer);
    std::size_t left = n;
    while (left > 0) {
        const std::size_t piece = std::min(left, syncSpacing_ - segment_.bytes.size());
        segment_.bytes.insert(segment_.bytes.end(), next, next + piece);
        next += piece;
        left -= piece;
        taken_ += static_cast<std::int64_t>(piece);
        if (segment_.bytes.size() == syncSpacing_) send(false);
    }
    return n;
}

void SegmentWriter::endBlock() {
    const std::size_t at = segment_.bytes.size();
    if (at > 0 && (segment_.blockEnds.empty() || segment_.blockEnds.back() != at)) segment_.blockEnds.push_back(at);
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
    if (!last) segment_.bytes.reserve(syncSpacing_);
}

void SegmentWriter::writeOldest() {
    const std::vector<std::uint8_t> out = working_.front().get();
    working_.pop_front();
    destination_.writeExact(out.data(), out.size());
}

} // namespace vantrim::vtzpack
