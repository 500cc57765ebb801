#pragma once
// Whole-stream compression in the raw Deflate format (RFC 1951: no zlib or gzip wrapper, no
// length prefix, no checksum, 32 KiB window).
#include <cstdint>
#include <memory>

#include "formats/stream.h"

namespace vantrim {

// Decodes one compressed stream from the source's position and appends the decoded bytes at
// the destination's position. On return the source stands just after the stream's last byte;
// bytes after it stay unread. Malformed data raises an error naming the decoder's reason;
// bytes decoded before it have been written.
void inflateWholeStream(Stream& source, Stream& destination);

// Encodes every byte from the source's position to its end as one compressed stream at the
// destination's position. An empty source gives a valid stream of zero bytes. With a sync
// spacing, the encoder leaves a sync point (see sync_marker.h) after every that many bytes of
// the source, so that a reader can decode the stream in pieces side by side.
void deflateWholeStream(Stream& source, Stream& destination, std::int64_t syncSpacing = 0);

// The most bytes that deflateWholeStream (without sync points) makes of a source of `size`
// bytes: data that does not compress is stored in blocks of a few bytes' overhead each.
std::uint64_t deflatedSizeAtMost(std::uint64_t size);

// The same encoder kept for many streams, one after the other: its state and its working
// buffers are made once, so that a run over thousands of files does not take fresh memory
// from the system for each one. Each stream is the one deflateWholeStream gives, whatever
// came before it (a stream given up halfway included).
class Deflater {
public:
    Deflater();
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void deflateWhole(Stream& source, Stream& destination, std::int64_t syncSpacing = 0);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vantrim
