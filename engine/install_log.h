#pragma once
// The install log: every line of a run, in order, for the log viewer and a saved log. An
// install of 100,000 files writes as many lines, some 100 bytes each; kept as strings they
// would be the install's largest use of memory, growing with every file. The newest lines are
// kept as they came; the earlier ones are packed, a few hundred at a time, into blocks that
// zlib compresses to about a tenth (a log's lines repeat their words and folders).
#include <cstdint>
#include <string>
#include <vector>

namespace vantrim {

class InstallLog {
public:
    void push_back(std::string line);
    void clear();
    // Also releases the memory the lines held.
    void shrink_to_fit();

    std::size_t size() const { return packedLines_ + open_.size(); }
    bool empty() const { return size() == 0; }
    // Copies: a packed line is unpacked for the asking.
    std::string operator[](std::size_t index) const;
    std::string front() const { return (*this)[0]; }
    std::string back() const { return open_.empty() ? (*this)[size() - 1] : open_.back(); }
    // Every line, in order.
    std::vector<std::string> lines() const;

private:
    struct Block {
        std::vector<std::uint8_t> deflated;
        std::uint32_t packedSize = 0;   // the lines' bytes before compression
        std::uint32_t lineCount = 0;
    };
    void pack();
    std::vector<std::string> unpack(const Block& block) const;

    std::vector<Block> blocks_;
    std::size_t packedLines_ = 0;
    std::vector<std::string> open_;
    std::size_t openBytes_ = 0;
};

} // namespace vantrim
