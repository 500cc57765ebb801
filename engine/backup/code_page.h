#pragma once
// Names pass between the program's 8-bit texts and the file system's wide-character names
// through the system's ANSI code page, the one the 8-bit file functions use.
#include <optional>
#include <string>

namespace vantrim {

std::wstring wideOf(const std::string& text);
// The 8-bit form of the name when it converts back to the same name; nothing when a character
// has no form in the code page (a best fit such as "O" for "\u03A9" is no exact form).
std::optional<std::string> exactNarrowOf(const std::wstring& name);
// The 8-bit form with "?" for every character that has none, for messages.
std::string shownNarrowOf(const std::wstring& name);

} // namespace vantrim
