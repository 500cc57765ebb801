#include <gtest/gtest.h>

#include "formats/path_safety.h"
#include "formats/tests/error_of.h"

namespace vantrim {
namespace {

using vantrim::testing::errorOf;

TEST(PathSafety, SafeTextsStaySafe) {
    for (const char* text : {"", "basefolder", "bin\\data", "\\*.tmp", "Data\\*.old", "console.txt", "COM10", "LPT0",
                             "con-fig", "a.b.c", "...", ".\\x"})
        EXPECT_FALSE(unsafePathReason(text).has_value()) << text;
    for (const char* text : {"NUL", "aux.h", "x\\prn", "COM1.log", "con .txt", ".."})
        EXPECT_TRUE(unsafePathReason(text).has_value()) << text;
}

TEST(PathSafety, ReasonsNameTheCause) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"a\\..\\b", "a \"..\" folder"},
        {"../b", "a \"..\" folder"},
        {"c:x", "a colon"},
        {"x.txt:stream", "a colon"},
        {"bin/Aux.txt", "the device name \"Aux.txt\""},
        {"lpt9", "the device name \"lpt9\""},
    };
    for (const auto& c : cases) EXPECT_EQ(unsafePathReason(c.text).value_or("safe"), c.reason) << c.text;
    EXPECT_EQ(errorOf([] { requireSafePath("file name", "..\\x"); }),
              "Unsafe path in the package: file name \"..\\x\" (a \"..\" folder)");
}

} // namespace
} // namespace vantrim
