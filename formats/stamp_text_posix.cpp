#include <ctime>

#include "formats/stamp.h"

namespace vantrim {

// The locale's date ("%x") and time ("%X") stand for the user's short date and long time.
std::string stampToText(std::uint32_t stamp) {
    const StampFields f = checkedStampFields(stamp);
    std::tm tm;
    fillCalendarTime(f, tm);
    char buffer[128];
    std::string text(buffer, std::strftime(buffer, sizeof buffer, "%x", &tm));
    if (f.hour != 0 || f.minute != 0 || f.second != 0)
        text += " " + std::string(buffer, std::strftime(buffer, sizeof buffer, "%X", &tm));
    return text;
}

} // namespace vantrim
