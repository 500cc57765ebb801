// The install log keeps every line, in order and byte for byte, whether it is still open or
// already packed into a compressed block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/install_log.h"

namespace vantrim {
namespace {

// Lines as an install writes them, with the odd ones a log can also hold: empty, a line break
// inside, every byte value, one longer than a block.
std::vector<std::string> sampleLines(std::size_t count) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        switch (i % 97) {
        case 5: lines.emplace_back(); break;
        case 11: lines.push_back(" ERROR: first line\r\nsecond line " + std::to_string(i)); break;
        case 23: {
            std::string bytes;
            for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
            lines.push_back(bytes);
            break;
        }
        case 42: lines.push_back(std::string(40000 + i, 'x')); break;
        default:
            lines.push_back(" File C:\\Program Files\\Vantrim\\dir" + std::to_string(i % 13) + "\\file" +
                            std::to_string(i) + ".bin written successfully.");
        }
    }
    return lines;
}

TEST(InstallLog, EveryLineComesBackInOrderWhereverItIsKept) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{300}, std::size_t{5000}}) {
        SCOPED_TRACE(count);
        const std::vector<std::string> expected = sampleLines(count);
        InstallLog log;
        for (const std::string& line : expected) log.push_back(line);
        EXPECT_EQ(log.size(), count);
        EXPECT_EQ(log.empty(), count == 0);
        EXPECT_EQ(log.lines(), expected);
        if (count == 0) continue;
        EXPECT_EQ(log.front(), expected.front());
        EXPECT_EQ(log.back(), expected.back());
        for (const std::size_t i : {std::size_t{0}, count / 3, count / 2, count > 1 ? count - 2 : 0, count - 1})
            EXPECT_EQ(log[i], expected[i]) << i;
    }
}

TEST(InstallLog, AClearedLogStartsAgain) {
    InstallLog log;
    for (const std::string& line : sampleLines(2000)) log.push_back(line);
    log.clear();
    log.shrink_to_fit();
    EXPECT_TRUE(log.empty());
    log.push_back("earlier");
    log.push_back("later");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"earlier", "later"}));
    EXPECT_EQ(log.back(), "later");
}

// A log whose last block was just packed still answers its last line.
TEST(InstallLog, TheLastLineRightAfterABlockIsPacked) {
    InstallLog log;
    const std::string big(64 * 1024, 'b');
    log.push_back("first");
    log.push_back(big);
    EXPECT_EQ(log.back(), big);
    EXPECT_EQ(log.front(), "first");
    log.push_back("next");
    EXPECT_EQ(log.back(), "next");
    EXPECT_EQ(log[1], big);
}

} // namespace
} // namespace vantrim
