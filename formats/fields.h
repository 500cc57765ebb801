#pragma once
// The field operations of both containers: the 32-bit field (four bytes, least significant
// first), the string field (a 32-bit byte count, then that many 8-bit characters, nothing
// else), and the copies of raw byte runs.
#include <cstdint>
#include <string>

#include "formats/memory_stream.h"
#include "formats/stream.h"

namespace vantrim {

std::uint32_t readU32(Stream& stream);
void writeU32(Stream& stream, std::uint32_t value);

// Either all n characters or the stream read error; a count of 2^31 or more counts as more
// than what remains.
std::string readString(Stream& stream);
void writeString(Stream& stream, const std::string& text);

// Largest chunk that a copy moves at once.
inline constexpr std::size_t kCopyChunk = 61440;

// Moves exactly n bytes from the source to the destination, in chunks, each read in full and
// then written in full. A count of 0 means the whole source (append whole stream).
void copyRawBytes(Stream& destination, Stream& source, std::uint32_t n);
// Rewinds the source and copies all of it.
void appendWholeStream(Stream& destination, Stream& source);
void skipBytes(Stream& stream, std::int64_t n);
// Writes every byte of the memory stream, from its first, to a file opened in create mode.
void saveStreamToFile(MemoryStream& stream, const std::string& path);
// The same into a file stream that is open already, at its position.
void writeWholeStream(Stream& destination, MemoryStream& stream);

} // namespace vantrim
