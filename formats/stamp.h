#pragma once
// File stamps: a file's last-write time as a 32-bit DOS date-time in local time. The high
// 16 bits are the date (year - 1980, month, day), the low 16 bits the time (hour, minute,
// second / 2), so stamps have two-second resolution.
#include <cstdint>
#include <ctime>
#include <string>

namespace vantrim {

// What the stamp readers give when they cannot produce a stamp (all bits set).
inline constexpr std::uint32_t kNoStamp = 0xFFFFFFFF;

struct StampFields {
    int year = 1980, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// The fields as they stand in the bits, not checked.
StampFields splitStamp(std::uint32_t stamp);
// The stamp of valid fields (years 1980 to 2107; an odd second rounds down).
std::uint32_t joinStamp(const StampFields& fields);
// The fields as a calendar time for the C library (no day of the week, daylight saving time
// left to the library).
void fillCalendarTime(const StampFields& fields, std::tm& out);

// The fields of a valid stamp; "Invalid argument to date encode" for a date that does not
// exist, then "Invalid argument to time encode" for a time that does not.
StampFields checkedStampFields(std::uint32_t stamp);

// The date in the user's short date format, then, unless the time is exactly midnight, a
// blank and the time in the user's long time format. Raises the errors of checkedStampFields.
std::string stampToText(std::uint32_t stamp);

} // namespace vantrim
