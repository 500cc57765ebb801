#pragma once
// The cabinet compressed in segments side by side. A sync point forgets all that came before
// it, so each stretch of the cabinet between two of them compresses on its own to exactly the
// bytes that one encoder running over the whole cabinet gives for it: the segments can be
// compressed on several threads at once and written in their order.
#include <cstdint>
#include <deque>
#include <future>
#include <vector>

#include "formats/deflate.h"

namespace vantrim::vtzpack {

// A segment's bytes, and the places in it where the writer asked for a block to end (in
// order, none at its start or end).
struct Segment {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> blockEnds;
};

// Compresses one segment. Unless it is the last, the bytes end with the sync point (a full
// flush: an empty stored block); the last ends the compressed stream, and may be empty.
using SegmentEncoder = std::vector<std::uint8_t> (*)(const Segment& segment, bool last);

// zlib at the package settings, a block ended at each of the segment's block ends; without
// any, the bytes deflateWholeStream gives for the segment at its place in the stream.
std::vector<std::uint8_t> zlibSegment(const Segment& segment, bool last);
// Zopfli, which tries far more ways to cut a segment into matches and blocks than zlib does
// (it chooses its own block ends): a few per cent smaller at about a hundred times the time.
// It works on 128 KiB at a time, which takes it about 13 MiB.
std::vector<std::uint8_t> zopfliSegment(const Segment& segment, bool last);
// Whether this vtzpack was built with Zopfli; without it zopfliSegment fails.
bool haveZopfli();

// A sink like DeflateWriter: the bytes written to it become one raw Deflate stream at the
// destination, with a sync point after every `syncSpacing` bytes; finish() ends the stream.
// At most `threads` segments are compressed at once. The stream depends only on the bytes and
// the encoder, not on how the bytes were cut into writes, nor on the number of threads.
class SegmentWriter final : public CompressingWriter {
public:
    SegmentWriter(Stream& destination, std::int64_t syncSpacing, unsigned threads, SegmentEncoder encode);

    std::size_t write(const void* buffer, std::size_t n) override;

    // Asks for the current block to end here (see DeflateWriter::endBlock).
    void endBlock();
    void finish();

private:
    void send(bool last);
    void writeOldest();

    Stream& destination_;
    std::size_t syncSpacing_;
    unsigned threads_;
    SegmentEncoder encode_;
    Segment segment_;
    std::deque<std::future<std::vector<std::uint8_t>>> working_;
    bool finished_ = false;
};

} // namespace vantrim::vtzpack
