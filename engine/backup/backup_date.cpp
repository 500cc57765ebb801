/*
 * Turns a file's last-write time into local date text, and adds the time when it is not midnight,
 * through the user's locale formats.
 */
#include "engine/backup/backup_date.h"

#include <windows.h>

#include "formats/error.h"
#include "formats/win32/system_error.h"

namespace vantrim {
namespace {

std::string formatted(int(WINAPI* format)(LCID, DWORD, const SYSTEMTIME*, LPCSTR, LPSTR, int), DWORD flags,
                      const SYSTEMTIME& time) {
    char buffer[256];
    // The returned count includes the closing null, so n - 1 characters are kept; a failed call
    // returns 0 and yields an empty string.
    const int n = format(LOCALE_USER_DEFAULT, flags, &time, nullptr, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n - 1)) : std::string();
}

} // namespace

std::string backupDateText(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    FILETIME local;
    SYSTEMTIME time;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &time))
        throw Error("Cannot read the date of file \"" + path + "\". " + win32::systemErrorText(GetLastError()));
    std::string text = formatted(GetDateFormatA, DATE_SHORTDATE, time);
    // A stamp at exactly 00:00:00 gives the date alone.
    if (time.wHour != 0 || time.wMinute != 0 || time.wSecond != 0) text += " " + formatted(GetTimeFormatA, 0, time);
    return text;
}

} // namespace vantrim
