#pragma once
// Whole-stream compression in the raw Deflate format (RFC 1951: no zlib or gzip wrapper, no
// length prefix, no checksum, 32 KiB window).
#include <cstdint>
#include <memory>

#include "formats/stream.h"

namespace vantrim {

// How hard the encoder looks for matches: zlib's level (1 to 9) and memory level (1 to 9, the
// size of its hash table and of the blocks it sends at once), with zlib's default strategy.
// The default is level 5: at most 32 earlier positions searched, a match of 16 bytes or more
// taken without the lazy comparison, quick enough for the installer's own backups.
struct DeflateSettings {
    int level = 5;
    int memLevel = 8;
    bool operator==(const DeflateSettings&) const = default;
};

// Decodes one compressed stream from the source's position and appends the decoded bytes at
// the destination's position. On return the source stands just after the stream's last byte;
// bytes after it stay unread. Malformed data raises an error naming the decoder's reason;
// bytes decoded before it have been written.
void inflateWholeStream(Stream& source, Stream& destination);

// Encodes every byte from the source's position to its end as one compressed stream at the
// destination's position. An empty source gives a valid stream of zero bytes. With a sync
// spacing, the encoder leaves a sync point (see sync_marker.h) after every that many bytes of
// the source, so that a reader can decode the stream in pieces side by side.
void deflateWholeStream(Stream& source, Stream& destination, std::int64_t syncSpacing = 0,
                        DeflateSettings settings = {});

// The most bytes that deflateWholeStream (without sync points) makes of a source of `size`
// bytes: data that does not compress is stored in blocks of a few bytes' overhead each.
std::uint64_t deflatedSizeAtMost(std::uint64_t size);

// The same encoder kept for many streams, one after the other: its state and its working
// buffers are made once, so that a run over thousands of files does not take fresh memory
// from the system for each one. Each stream is the one deflateWholeStream gives, whatever
// came before it (a stream given up halfway included).
class Deflater {
public:
    explicit Deflater(DeflateSettings settings = {});
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void deflateWhole(Stream& source, Stream& destination, std::int64_t syncSpacing = 0);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A compressing writer as a stream: it takes bytes and counts them, reads nothing and cannot
// seek; its position and size count the bytes taken.
class CompressingWriter : public Stream {
public:
    std::size_t read(void*, std::size_t) override { return 0; }
    std::int64_t position() const override { return taken_; }
    // Only to where it is.
    void seek(std::int64_t position) override;
    std::int64_t size() const override { return taken_; }

protected:
    std::int64_t taken_ = 0;
};

// The same encoder fed piece by piece, for data too large to hold: every byte written to it
// goes into one compressed stream at the destination, with a sync point after every
// `syncSpacing` bytes, and finish() ends the stream. However the bytes are cut into writes,
// the stream equals the one deflateWholeStream gives for all of them at the same settings.
class DeflateWriter final : public CompressingWriter {
public:
    explicit DeflateWriter(Stream& destination, std::int64_t syncSpacing = 0, DeflateSettings settings = {});
    ~DeflateWriter() override;

    std::size_t write(const void* buffer, std::size_t n) override;

    // Ends the current block of the stream here, keeping the history: the next block gets codes
    // of its own for what follows (a file of another kind), which costs far less than a sync
    // point. Nothing happens when no byte came since the last block ended.
    void endBlock();
    // Ends the current block, as endBlock, and compresses what follows at another zlib level
    // (0: stored blocks of up to 64 KiB, for bytes that do not compress).
    void setLevel(int level);
    // Ends the stream; nothing may be written after it.
    void finish();

private:
    struct State;
    std::unique_ptr<State> state_;
    Stream& destination_;
    std::int64_t syncSpacing_;
    std::int64_t untilSync_;
    std::int64_t blockStart_ = 0;   // where the current block began
    bool finished_ = false;
};

} // namespace vantrim
