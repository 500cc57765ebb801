/*
 * Reads and writes the 32-bit and string fields, and copies byte runs between streams. Most copies
 * go through copyChunked, one stack chunk at a time, with readExact and writeExact.
 * appendWholeStream and writeWholeStream start from the source's first byte, and writeWholeStream
 * puts the memory stream back at its old position afterwards.
 */
#include "formats/fields.h"

#include <algorithm>
#include <array>

#include "formats/error.h"
#include "formats/file_stream.h"

namespace vantrim {
namespace {

// The largest string count accepted, 2^31 - 1; readString and writeString refuse anything above
// it.
constexpr std::uint32_t kLargestCount = 0x7FFFFFFF;
constexpr std::size_t kStringPiece = 64 * 1024;

void copyChunked(Stream& destination, Stream& source, std::int64_t n) {
    std::array<std::uint8_t, kCopyChunk> chunk;
    while (n > 0) {
        const std::size_t k = static_cast<std::size_t>(std::min<std::int64_t>(n, kCopyChunk));
        source.readExact(chunk.data(), k);
        destination.writeExact(chunk.data(), k);
        n -= static_cast<std::int64_t>(k);
    }
}

} // namespace

std::uint32_t readU32(Stream& stream) {
    std::array<std::uint8_t, 4> b;
    stream.readExact(b.data(), b.size());
    // Least significant byte first: the bytes 01 02 03 04 give 0x04030201.
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

void writeU32(Stream& stream, std::uint32_t value) {
    const std::array<std::uint8_t, 4> b{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    stream.writeExact(b.data(), b.size());
}

std::string readString(Stream& stream) {
    const std::uint32_t n = readU32(stream);
    if (n == 0) return {};
    if (n > kLargestCount || n > stream.remaining()) {
        // A count that cannot be met moves the stream to its end before raising: a count of 100
        // with 40 bytes left skips those 40.
        skipBytes(stream, stream.remaining());
        throw Error(kStreamReadError);
    }
    // Read in pieces, so that a stream whose end is not known yet never makes the text take
    // more memory than the bytes that really came.
    std::string text;
    while (text.size() < n) {
        const std::size_t had = text.size();
        // Grows by at most 64 KiB per round: a count of 150000 reads 65536, then 65536, then 18928
        // bytes.
        text.resize(had + std::min<std::size_t>(n - had, kStringPiece));
        stream.readExact(text.data() + had, text.size() - had);
    }
    return text;
}

void writeString(Stream& stream, const std::string& text) {
    if (text.size() > kLargestCount) throw Error(kStreamWriteError);
    writeU32(stream, static_cast<std::uint32_t>(text.size()));
    stream.writeExact(text.data(), text.size());
}

void copyRawBytes(Stream& destination, Stream& source, std::uint32_t n) {
    if (n == 0) {
        // A zero count copies the whole source from its first byte, not from its current position.
        appendWholeStream(destination, source);
        return;
    }
    copyChunked(destination, source, n);
}

void appendWholeStream(Stream& destination, Stream& source) {
    source.seek(0);
    copyChunked(destination, source, source.size());
}

void skipBytes(Stream& stream, std::int64_t n) { stream.seek(stream.position() + n); }

void saveStreamToFile(MemoryStream& stream, const std::string& path) {
    FileStream file(path, OpenMode::Create);
    writeWholeStream(file, stream);
}

void writeWholeStream(Stream& destination, MemoryStream& stream) {
    const std::int64_t position = stream.position();
    stream.seek(0);
    // Writes each span the memory stream exposes directly, then seeks past it to reach the next
    // one.
    for (auto span = stream.readable(); !span.empty(); span = stream.readable()) {
        destination.writeExact(span.data(), span.size());
        stream.seek(stream.position() + static_cast<std::int64_t>(span.size()));
    }
    stream.seek(position);
}

} // namespace vantrim
