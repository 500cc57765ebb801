/*
 * Converts 32-bit DOS date-time stamps to and from their fields. splitStamp masks the fields out
 * without checks, and checkedStampFields then rejects dates and times that do not exist before the
 * text formatters use them. joinStamp packs valid fields back, and fillCalendarTime turns them
 * into a std::tm.
 */
#include "formats/stamp.h"

#include "formats/error.h"

namespace vantrim {
namespace {

// DOS date: bits 15-9 year - 1980, 8-5 month, 4-0 day. DOS time: bits 15-11 hour,
// 10-5 minute, 4-0 second / 2.
constexpr int kYearShift = 9, kMonthShift = 5;
// Seven year bits span 1980 to 2107; the masks let month reach 15 and day 31, which only the
// checks refuse.
constexpr unsigned kYearMask = 0x7F, kMonthMask = 0x0F, kDayMask = 0x1F;
constexpr int kHourShift = 11, kMinuteShift = 5;
constexpr unsigned kHourMask = 0x1F, kMinuteMask = 0x3F, kHalfSecondMask = 0x1F;
constexpr int kDosEpoch = 1980;

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12; checkedStampFields ensures this by testing the month first. Leap
    // years: 2000 is one, 2100 is not.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

} // namespace

StampFields splitStamp(std::uint32_t stamp) {
    const unsigned date = stamp >> 16, time = stamp & 0xFFFF;
    StampFields f;
    f.year = kDosEpoch + static_cast<int>((date >> kYearShift) & kYearMask);
    f.month = static_cast<int>((date >> kMonthShift) & kMonthMask);
    f.day = static_cast<int>(date & kDayMask);
    f.hour = static_cast<int>((time >> kHourShift) & kHourMask);
    f.minute = static_cast<int>((time >> kMinuteShift) & kMinuteMask);
    // Worked: the time half 0x7C2E gives hour 0x7C2E >> 11 = 15, minute 33 and 14 half-seconds, so
    // second 28; 30 or 31 half-seconds give 60 or 62.
    f.second = 2 * static_cast<int>(time & kHalfSecondMask);
    return f;
}

std::uint32_t joinStamp(const StampFields& f) {
    const unsigned date = static_cast<unsigned>(f.year - kDosEpoch) << kYearShift |
                          static_cast<unsigned>(f.month) << kMonthShift | static_cast<unsigned>(f.day);
    const unsigned time = static_cast<unsigned>(f.hour) << kHourShift |
                          static_cast<unsigned>(f.minute) << kMinuteShift | static_cast<unsigned>(f.second / 2);
    return static_cast<std::uint32_t>(date) << 16 | time;
}

void fillCalendarTime(const StampFields& f, std::tm& out) {
    out = {};
    out.tm_year = f.year - 1900;
    out.tm_mon = f.month - 1;
    out.tm_mday = f.day;
    out.tm_hour = f.hour;
    out.tm_min = f.minute;
    out.tm_sec = f.second;
    // -1 leaves daylight saving to the library; tm_year counts from 1900 and tm_mon from 0.
    out.tm_isdst = -1;
}

StampFields checkedStampFields(std::uint32_t stamp) {
    const StampFields f = splitStamp(stamp);
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > daysInMonth(f.year, f.month))
        throw Error("Invalid argument to date encode");
    if (f.hour >= 24 || f.minute >= 60 || f.second >= 60) throw Error("Invalid argument to time encode");
    return f;
}

} // namespace vantrim
