/*
 * Gives stampToText on Windows. It checks the stamp's fields, copies them into a SYSTEMTIME and
 * takes the day of the week from a round trip through FILETIME. It then formats the date and,
 * unless the time is midnight, the time in the user's locale.
 */
#include <windows.h>

#include "formats/stamp.h"

namespace vantrim {
namespace {

std::string formatted(int (WINAPI* format)(LCID, DWORD, const SYSTEMTIME*, LPCSTR, LPSTR, int), DWORD flags,
                      const SYSTEMTIME& time) {
    char buffer[256];
    const int n = format(LOCALE_USER_DEFAULT, flags, &time, nullptr, buffer, sizeof buffer);
    // The returned count includes the terminating null, hence n - 1; a failed call returns 0 and
    // gives an empty text.
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n - 1)) : std::string();
}

} // namespace

std::string stampToText(std::uint32_t stamp) {
    const StampFields f = checkedStampFields(stamp);
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(f.year);
    time.wMonth = static_cast<WORD>(f.month);
    time.wDay = static_cast<WORD>(f.day);
    time.wHour = static_cast<WORD>(f.hour);
    time.wMinute = static_cast<WORD>(f.minute);
    time.wSecond = static_cast<WORD>(f.second);
    // GetDateFormatA wants the day of the week to be consistent with the date.
    FILETIME ft;
    SYSTEMTIME normal;
    if (SystemTimeToFileTime(&time, &ft) && FileTimeToSystemTime(&ft, &normal)) time.wDayOfWeek = normal.wDayOfWeek;

    std::string text = formatted(GetDateFormatA, DATE_SHORTDATE, time);
    if (f.hour != 0 || f.minute != 0 || f.second != 0) text += " " + formatted(GetTimeFormatA, 0, time);
    return text;
}

} // namespace vantrim
