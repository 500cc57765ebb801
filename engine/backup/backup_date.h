#pragma once
#include <string>

namespace vantrim {

// The file's last-modified time in local time, in the user's short date format, then, unless
// the hours, minutes and seconds are all 0, a blank and the user's long time format. Raises
// "Cannot read the date of file "<path>". <system text>" when the time cannot be read.
std::string backupDateText(const std::string& path);

} // namespace vantrim
