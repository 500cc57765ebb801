#include "formats/deflate.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/unique_resource.h"
#include "formats/error.h"

namespace vantrim {
namespace {

constexpr int kRawDeflate = -15;   // negative window bits: no zlib header or trailer
constexpr std::size_t kChunk = 256 * 1024;

// The working buffers, made on first use: streams that offer their memory directly need none.
class Buffers {
public:
    std::uint8_t* in() { return get(in_); }
    std::uint8_t* out() { return get(out_); }

private:
    static std::uint8_t* get(std::unique_ptr<std::uint8_t[]>& b) {
        if (!b) b.reset(new std::uint8_t[kChunk]);
        return b.get();
    }
    std::unique_ptr<std::uint8_t[]> in_, out_;
};

Error corrupted(const char* reason) {
    return Error(std::string("Compressed stream is possibly corrupted (") + reason + ")");
}

// Points zlib's input at the next bytes of the source, at most `most` of them: in place when
// the source holds them in memory, else through the buffer. Returns false at the source's end.
bool refill(Stream& source, z_stream& z, Buffers& buffers, std::int64_t& taken, std::size_t most = kChunk) {
    most = std::min(most, kChunk);
    const auto span = source.readable();
    if (!span.empty()) {
        z.next_in = const_cast<Bytef*>(span.data());
        z.avail_in = static_cast<uInt>(std::min(span.size(), most));
        taken = z.avail_in;
        source.seek(source.position() + taken);   // consumed now; unused bytes are given back
        return true;
    }
    taken = static_cast<std::int64_t>(source.read(buffers.in(), most));
    z.next_in = buffers.in();
    z.avail_in = static_cast<uInt>(taken);
    return taken > 0;
}

// Runs one zlib step with its output at the destination: in place where the destination
// offers room, else through the buffer. Returns zlib's result.
template <typename Step>
int pump(Stream& destination, z_stream& z, Buffers& buffers, Step step, std::size_t most = kChunk) {
    const auto room = destination.writable(most);
    Bytef* out = room.empty() ? buffers.out() : room.data();
    const uInt size = static_cast<uInt>(room.empty() ? most : std::min(room.size(), most));
    z.next_out = out;
    z.avail_out = size;
    const int result = step();
    const std::size_t produced = size - z.avail_out;
    if (room.empty()) destination.writeExact(out, produced);
    else destination.committed(produced);
    return result;
}

void endInflate(z_stream* z) { inflateEnd(z); }

} // namespace

void inflateWholeStream(Stream& source, Stream& destination) {
    z_stream z{};
    if (inflateInit2(&z, kRawDeflate) != Z_OK) throw Error("Out of memory");
    UniqueResource<z_stream*, endInflate> guard(&z);
    Buffers buffers;
    std::int64_t taken = 0;
    bool outputFull = false;
    for (;;) {
        // zlib may hold decoded bytes back while its output is full, even with no input left.
        if (z.avail_in == 0 && !outputFull && !refill(source, z, buffers, taken))
            throw corrupted("unexpected end of compressed data");
        const int result = pump(destination, z, buffers, [&] { return inflate(&z, Z_NO_FLUSH); });
        outputFull = z.avail_out == 0;
        if (result == Z_STREAM_END) {
            source.seek(source.position() - z.avail_in);
            return;
        }
        if (result == Z_MEM_ERROR) throw Error("Out of memory");
        if (result != Z_OK && result != Z_BUF_ERROR) throw corrupted(z.msg ? z.msg : "invalid data");
    }
}

struct Deflater::State {
    z_stream z{};
    Buffers buffers;
    bool begun = false;

    ~State() {
        if (begun) deflateEnd(&z);
    }
};

namespace {

void beginDeflate(z_stream& z, DeflateSettings settings) {
    const int result =
        deflateInit2(&z, settings.level, Z_DEFLATED, kRawDeflate, settings.memLevel, Z_DEFAULT_STRATEGY);
    if (result == Z_STREAM_ERROR) throw Error("Compression failed (invalid settings)");
    if (result != Z_OK) throw Error("Out of memory");
}

} // namespace

Deflater::Deflater(DeflateSettings settings) : state_(std::make_unique<State>()) {
    beginDeflate(state_->z, settings);
    state_->begun = true;
}

Deflater::~Deflater() = default;

void Deflater::deflateWhole(Stream& source, Stream& destination, std::int64_t syncSpacing) {
    z_stream& z = state_->z;
    // Whatever the last stream left (its end, or a stream given up halfway), the encoder starts
    // as a new one would.
    deflateReset(&z);
    z.next_in = nullptr;
    z.avail_in = 0;
    std::int64_t taken = 0;
    std::int64_t untilSync = syncSpacing > 0 ? syncSpacing : INT64_MAX;
    bool more = true;
    for (;;) {
        if (z.avail_in == 0 && more && untilSync > 0) {
            more = refill(source, z, state_->buffers, taken,
                          static_cast<std::size_t>(std::min<std::int64_t>(untilSync, kChunk)));
            untilSync -= taken;
        }
        // A full flush once the spacing's bytes are all in, repeated until it is all out.
        const bool sync = more && untilSync == 0 && z.avail_in == 0;
        const int flush = !more ? Z_FINISH : sync ? Z_FULL_FLUSH : Z_NO_FLUSH;
        const int result = pump(destination, z, state_->buffers, [&] { return deflate(&z, flush); });
        if (result == Z_STREAM_END) return;
        if (result == Z_STREAM_ERROR) throw Error("Compression failed");
        if (sync && z.avail_out != 0) untilSync = syncSpacing;
    }
}

void deflateWholeStream(Stream& source, Stream& destination, std::int64_t syncSpacing, DeflateSettings settings) {
    Deflater(settings).deflateWhole(source, destination, syncSpacing);
}

// At level 0 zlib makes each stored block as long as the room for its output allows, up to
// 65,535 bytes, whose length field is FF FF 00 00. Behind a block that ended in zero bits (the
// fixed codes' end of block is seven of them) its header makes a zero byte too, and the bytes
// 00 00 FF FF look like a sync point to a reader that looks for them, at the start of every
// stored stretch: with less room than that the blocks stay a few bytes shorter.
constexpr std::size_t kStoredRoom = 65535;

struct DeflateWriter::State {
    z_stream z{};
    Buffers buffers;
    bool begun = false;
    std::size_t room = kChunk;   // for zlib's output at each step

    ~State() {
        if (begun) deflateEnd(&z);
    }
};

DeflateWriter::DeflateWriter(Stream& destination, std::int64_t syncSpacing, DeflateSettings settings)
    : state_(std::make_unique<State>()),
      destination_(destination),
      syncSpacing_(syncSpacing > 0 ? syncSpacing : INT64_MAX),
      untilSync_(syncSpacing_) {
    beginDeflate(state_->z, settings);
    state_->begun = true;
}

DeflateWriter::~DeflateWriter() = default;

void CompressingWriter::seek(std::int64_t position) {
    if (position != taken_) throw Error("Compression failed (a compressed stream cannot seek)");
}

// Fed as deflateWhole feeds it: the bytes up to each sync point without a flush, then a full
// flush with no input, repeated until it is all out.
std::size_t DeflateWriter::write(const void* buffer, std::size_t n) {
    if (finished_) throw Error("Compression failed (written after the end)");
    z_stream& z = state_->z;
    auto* next = static_cast<const std::uint8_t*>(buffer);
    std::size_t left = n;
    while (left > 0) {
        const auto piece = static_cast<std::size_t>(std::min<std::int64_t>({static_cast<std::int64_t>(left), untilSync_,
                                                                             static_cast<std::int64_t>(kChunk)}));
        z.next_in = const_cast<Bytef*>(next);
        z.avail_in = static_cast<uInt>(piece);
        while (z.avail_in > 0)
            if (pump(destination_, z, state_->buffers, [&] { return deflate(&z, Z_NO_FLUSH); }, state_->room) == Z_STREAM_ERROR)
                throw Error("Compression failed");
        next += piece;
        left -= piece;
        taken_ += static_cast<std::int64_t>(piece);
        untilSync_ -= static_cast<std::int64_t>(piece);
        if (untilSync_ == 0) {
            do {
                if (pump(destination_, z, state_->buffers, [&] { return deflate(&z, Z_FULL_FLUSH); }, state_->room) == Z_STREAM_ERROR)
                    throw Error("Compression failed");
            } while (z.avail_out == 0);
            untilSync_ = syncSpacing_;
            blockStart_ = taken_;
        }
    }
    return n;
}

void DeflateWriter::endBlock() {
    if (finished_ || taken_ == blockStart_) return;
    z_stream& z = state_->z;
    z.next_in = nullptr;
    z.avail_in = 0;
    do {
        if (pump(destination_, z, state_->buffers, [&] { return deflate(&z, Z_BLOCK); }, state_->room) == Z_STREAM_ERROR)
            throw Error("Compression failed");
    } while (z.avail_out == 0);
    blockStart_ = taken_;
}

void DeflateWriter::setLevel(int level) {
    endBlock();
    z_stream& z = state_->z;
    z.next_in = nullptr;
    z.avail_in = 0;
    // zlib ends the block itself when it has to; nothing is pending after endBlock, so one
    // call with room for a block's end is enough.
    const int result = pump(destination_, z, state_->buffers, [&] { return deflateParams(&z, level, Z_DEFAULT_STRATEGY); });
    if (result != Z_OK && result != Z_BUF_ERROR) throw Error("Compression failed");
    state_->room = level == 0 ? kStoredRoom : kChunk;
}

void DeflateWriter::finish() {
    if (finished_) return;
    z_stream& z = state_->z;
    z.next_in = nullptr;
    z.avail_in = 0;
    for (;;) {
        const int result = pump(destination_, z, state_->buffers, [&] { return deflate(&z, Z_FINISH); }, state_->room);
        if (result == Z_STREAM_END) break;
        if (result == Z_STREAM_ERROR) throw Error("Compression failed");
    }
    finished_ = true;
}

std::uint64_t deflatedSizeAtMost(std::uint64_t size) {
    // zlib bounds what this encoder (32 KiB window, memory level 8) makes at about size / 3200
    // more, plus a few bytes; this bound is looser, so that it holds however the encoder splits
    // its blocks.
    return size + size / 2048 + 64;
}

} // namespace vantrim
