#include "engine/install_log.h"

#include <zlib.h>

#include <iterator>
#include <new>

namespace vantrim {
namespace {

// Lines are packed once this many of their bytes are open: large enough for zlib to find the
// repeats, small enough that unpacking one block for a line costs next to nothing.
constexpr std::size_t kBlockBytes = 32 * 1024;

void appendLength(std::string& out, std::uint32_t n) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(n >> (8 * i) & 0xFF));
}

} // namespace

void InstallLog::push_back(std::string line) {
    openBytes_ += line.size() + 4;
    open_.push_back(std::move(line));
    if (openBytes_ >= kBlockBytes) pack();
}

void InstallLog::clear() {
    blocks_.clear();
    packedLines_ = 0;
    open_.clear();
    openBytes_ = 0;
}

void InstallLog::shrink_to_fit() {
    blocks_.shrink_to_fit();
    open_.shrink_to_fit();
}

// Each line as its length (4 bytes, least significant first) and its bytes, so that a line may
// hold any byte, a line break included.
void InstallLog::pack() {
    std::string text;
    text.reserve(openBytes_);
    for (const std::string& line : open_) {
        appendLength(text, static_cast<std::uint32_t>(line.size()));
        text += line;
    }
    Block block;
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    block.deflated.resize(size);
    // Should zlib fail (it can only lack memory), the lines stay open and are packed later.
    if (compress2(block.deflated.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return;
    block.deflated.resize(size);
    block.deflated.shrink_to_fit();
    block.packedSize = static_cast<std::uint32_t>(text.size());
    block.lineCount = static_cast<std::uint32_t>(open_.size());
    blocks_.push_back(std::move(block));
    packedLines_ += open_.size();
    open_.clear();
    openBytes_ = 0;
}

std::vector<std::string> InstallLog::unpack(const Block& block) const {
    std::string text(block.packedSize, '\0');
    uLongf size = block.packedSize;
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &size, block.deflated.data(),
                   static_cast<uLong>(block.deflated.size())) != Z_OK)
        throw std::bad_alloc();   // the block is our own: only memory can be lacking
    std::vector<std::string> lines;
    lines.reserve(block.lineCount);
    for (std::size_t at = 0; at + 4 <= text.size();) {
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[at + i])) << (8 * i);
        lines.push_back(text.substr(at + 4, n));
        at += 4 + n;
    }
    return lines;
}

std::string InstallLog::operator[](std::size_t index) const {
    if (index >= packedLines_) return open_.at(index - packedLines_);
    for (const Block& block : blocks_) {
        if (index < block.lineCount) return unpack(block)[index];
        index -= block.lineCount;
    }
    return {};
}

std::vector<std::string> InstallLog::lines() const {
    std::vector<std::string> all;
    all.reserve(size());
    for (const Block& block : blocks_) {
        std::vector<std::string> unpacked = unpack(block);
        std::move(unpacked.begin(), unpacked.end(), std::back_inserter(all));
    }
    all.insert(all.end(), open_.begin(), open_.end());
    return all;
}

} // namespace vantrim
