/*
 * Tests the 32-bit stamp that packs a date in its high 16 bits and a time in its low 16, as the
 * test's own shifts lay it out: year from 1980 from bit 9, month from bit 5, day from bit 0; hour
 * from bit 11, minute from bit 5, seconds halved from bit 0. splitStamp and joinStamp must agree.
 * checkedStampFields must refuse bad fields with an Error whose message names the date or the
 * time.
 */
#include <gtest/gtest.h>

#include "formats/error.h"
#include "formats/stamp.h"

namespace vantrim {
namespace {

std::uint32_t stampOf(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return joinStamp({y, mo, d, h, mi, s});
}

// 41 + 1980 = 2021, and a seconds field of 2 reads as 4 seconds.
TEST(Stamp, SplitsTheDosLayout) {
    // 2021-03-07 13:02:04: date (41 << 9 | 3 << 5 | 7), time (13 << 11 | 2 << 5 | 2).
    const std::uint32_t stamp = (41u << 9 | 3u << 5 | 7u) << 16 | (13u << 11 | 2u << 5 | 2u);
    const StampFields f = splitStamp(stamp);
    EXPECT_EQ(f.year, 2021);
    EXPECT_EQ(f.month, 3);
    EXPECT_EQ(f.day, 7);
    EXPECT_EQ(f.hour, 13);
    EXPECT_EQ(f.minute, 2);
    EXPECT_EQ(f.second, 4);
    EXPECT_EQ(stampOf(2021, 3, 7, 13, 2, 4), stamp);
    // Joining 5 seconds stores 5 / 2 = 2, the same field as 4 seconds.
    EXPECT_EQ(stampOf(2021, 3, 7, 13, 2, 5), stamp);   // two-second resolution
}

TEST(Stamp, ChecksDateThenTime) {
    // Month and day sit at bits 21 and 16 of the whole stamp, so the cases below clear or
    // overwrite them there.
    const std::uint32_t midnight = stampOf(2000, 1, 1);
    const struct {
        const char* name;
        std::uint32_t stamp;
        const char* error;   // nullptr: valid
    } cases[] = {
        {"a plain date", stampOf(2023, 4, 30, 23, 59, 58), nullptr},
        {"29 February of a leap year", stampOf(2000, 2, 29), nullptr},
        {"29 February 2100", stampOf(2100, 2, 29), "Invalid argument to date encode"},
        {"29 February 2023", stampOf(2023, 2, 29), "Invalid argument to date encode"},
        {"31 April", stampOf(2023, 4, 31), "Invalid argument to date encode"},
        {"month 0 (stamp 0)", 0, "Invalid argument to date encode"},
        {"month 15 (stamp -1)", 0xFFFFFFFF, "Invalid argument to date encode"},
        {"month 13", (midnight & ~(0xFu << 21)) | 13u << 21, "Invalid argument to date encode"},
        {"day 0", midnight & ~(0x1Fu << 16), "Invalid argument to date encode"},
        {"hour 24", midnight | 24u << 11, "Invalid argument to time encode"},
        {"minute 60", midnight | 60u << 5, "Invalid argument to time encode"},
        {"seconds field 30", midnight | 30u, "Invalid argument to time encode"},
        {"seconds field 31", midnight | 31u, "Invalid argument to time encode"},
    };
    // A case with no error must pass the check. A case with an error must throw exactly that
    // message. All-ones has both a bad month and bad time fields, yet expects the date error, so
    // the date is checked first.
    for (const auto& c : cases) {
        try {
            checkedStampFields(c.stamp);
            EXPECT_EQ(c.error, nullptr) << c.name;
        } catch (const Error& e) {
            ASSERT_NE(c.error, nullptr) << c.name << ": " << e.message();
            EXPECT_EQ(e.message(), c.error) << c.name;
        }
    }
    // Stamp 0 has month 0, so formatting it as text throws as well.
    EXPECT_THROW(stampToText(0), Error);
}

} // namespace
} // namespace vantrim
