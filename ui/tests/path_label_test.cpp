// Wrapping a path: after a backslash where a line is full, inside a name only when the name
// alone is wider than a line, the middle left out when there are too many lines.
#include <gtest/gtest.h>

#include "ui/path_label.h"

namespace vantrim::ui {
namespace {

// Every character is as wide as every other: ten fit on a line.
std::size_t tenFit(std::string_view rest) { return std::min<std::size_t>(rest.size(), 10); }

TEST(WrapPath, BreaksAfterABackslashOrInsideANameTooLongForALine) {
    const struct {
        const char* path;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {""}},
        {"C:\\a\\b.txt", {"C:\\a\\b.txt"}},
        {"C:\\a\\b\\c.txt", {"C:\\a\\b\\", "c.txt"}},
        {"C:\\Vantrim\\x.exe", {"C:\\", "Vantrim\\", "x.exe"}},
        {"C:\\Program Files\\V\\x.exe", {"C:\\", "Program Fi", "les\\V\\", "x.exe"}},
        {"C:\\abcdefghij", {"C:\\", "abcdefghij"}},
        {"abcdefghijklmnopqrstuvwxy", {"abcdefghij", "klmnopqrst", "uvwxy"}},
        {"C:\\abcdefghi\\", {"C:\\", "abcdefghi\\"}},
    };
    for (const auto& c : cases) EXPECT_EQ(wrapPath(c.path, tenFit), c.lines) << c.path;
}

TEST(WrapPath, KeepsTheFirstAndLastLinesWhenThereAreTooMany) {
    const std::string path = "C:\\a123456\\b123456\\c123456\\d123456\\e123456\\f123456\\g.txt";
    EXPECT_EQ(wrapPath(path, tenFit, 100),
              (std::vector<std::string>{"C:\\", "a123456\\", "b123456\\", "c123456\\", "d123456\\", "e123456\\",
                                        "f123456\\", "g.txt"}));
    EXPECT_EQ(wrapPath(path, tenFit, 5),
              (std::vector<std::string>{"C:\\", "a123456\\", "...", "f123456\\", "g.txt"}));
    EXPECT_EQ(wrapPath(path, tenFit, 4), (std::vector<std::string>{"C:\\", "...", "f123456\\", "g.txt"}));
}

TEST(WrapPath, TakesOneCharacterWhenNoneFits) {
    EXPECT_EQ(wrapPath("abc", [](std::string_view) { return std::size_t{0}; }),
              (std::vector<std::string>{"a", "b", "c"}));
}

} // namespace
} // namespace vantrim::ui
