/*
 * Tests the path checks applied to package text. unsafePathReason gives the reason a text is
 * refused, or nothing. requireSafePath throws an Error that quotes a role label, the text and that
 * reason. The header, entry and removal checks apply it to each of their fields under that field's
 * own label.
 */
#include <gtest/gtest.h>

#include <functional>

#include "formats/path_safety.h"
#include "formats/tests/error_of.h"

namespace vantrim {
namespace {

using vantrim::testing::errorOf;

TEST(PathSafety, SafeTextsStaySafe) {
    // Near misses must pass: COM10, LPT0, console.txt and con-fig are not device names, and "..."
    // or ".\\x" are not ".." folders. "COM\xB9" "0" is split so that the 0 is not read into the
    // hex escape.
    for (const char* text : {"", "basefolder", "bin\\data", "\\*.tmp", "Data\\*.old", "console.txt", "COM10", "LPT0",
                             "con-fig", "a.b.c", "...", ".\\x", "COM\xB9" "0", "COM\xB4", "LPT\xBC", "COM\xB9x.txt"})
        EXPECT_FALSE(unsafePathReason(text).has_value()) << text;
    // Refusals need not be bare: a device name with an extension, after a space, or in a subfolder
    // counts, as does ".." alone.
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
    // value_or("safe") makes a missed refusal show as "safe". Both slashes split parts, a colon
    // anywhere is refused, and the device reason quotes only the offending part, in any letter
    // case.
    for (const auto& c : cases) EXPECT_EQ(unsafePathReason(c.text).value_or("safe"), c.reason) << c.text;
    EXPECT_EQ(errorOf([] { requireSafePath("file name", "..\\x"); }),
              "Unsafe path in the package: file name \"..\\x\" (a \"..\" folder)");
}

TEST(PathSafety, SuperscriptDevicesAndTheirReasons) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        // COM and LPT with a superscript one, two or three are devices too.
        {"COM\xB9", "the device name \"COM\xB9\""},
        {"com\xB2.txt", "the device name \"com\xB2.txt\""},
        {"data\\LPT\xB3", "the device name \"LPT\xB3\""},
        {"lpt\xB9 .dat", "the device name \"lpt\xB9 .dat\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto reason = unsafePathReason(c.text);
        ASSERT_TRUE(reason.has_value());
        EXPECT_EQ(*reason, c.reason);
    }
}

TEST(PathSafety, EachPartOfTheCabinetNamesWhatFailed) {
    // The header is given as program path, pacing, shortcut and entry count. The entry is given as
    // action, folder, name, stamp and size.
    const CabinetHeader header{"bin\\Vantrim.exe", 0, "Vantrim.exe", 1};
    const EntryHeader entry{0, "bin", "a.txt", 0, 1};
    const struct {
        const char* name;
        // A std::function, so that lambdas checking different parts share one table.
        std::function<void()> check;
        const char* error;
    } cases[] = {
        {"a safe header", [&] { requireSafeHeader(header); }, "(no error)"},
        {"a safe entry", [&] { requireSafeEntry(entry); }, "(no error)"},
        {"safe removal strings", [&] { requireSafeRemoval({"", "Data\\*.old", "\\x"}); }, "(no error)"},
        {"main program path", [&] { requireSafeHeader({"..\\x.exe", 0, "V.exe", 0}); },
         "Unsafe path in the package: main program path \"..\\x.exe\" (a \"..\" folder)"},
        {"shortcut name", [&] { requireSafeHeader({"x.exe", 0, "a:b", 0}); },
         "Unsafe path in the package: shortcut name \"a:b\" (a colon)"},
        {"entry folder", [&] { requireSafeEntry({0, "aux", "a.txt", 0, 0}); },
         "Unsafe path in the package: entry folder \"aux\" (the device name \"aux\")"},
        {"file name", [&] { requireSafeEntry({0, "", "..", 0, 0}); },
         "Unsafe path in the package: file name \"..\" (a \"..\" folder)"},
        {"the second removal string", [&] { requireSafeRemoval({"\\ok", "bin\\..\\*"}); },
         "Unsafe path in the package: removal string \"bin\\..\\*\" (a \"..\" folder)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The safe rows expect the "(no error)" text that errorOf gives when nothing is thrown.
        EXPECT_EQ(errorOf(c.check), c.error);
    }
}

} // namespace
} // namespace vantrim
