#pragma once
// The package's texts are 8-bit Windows-1252; manifests, file names on the vendor's machine
// and JSON listings are UTF-8. These convert between the two.
#include <string>
#include <string_view>

namespace vantrim::vtzpack {

// Raises an error for malformed UTF-8 or a character that Windows-1252 cannot hold.
std::string windows1252FromUtf8(std::string_view utf8);
// Every byte maps to one character; the five bytes that Windows-1252 leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+0081, U+008D, U+008F, U+0090 and U+009D.
std::string utf8FromWindows1252(std::string_view text);
// A text as the system names files: UTF-8 on Linux; on Windows the bytes unchanged, as the
// ANSI functions of the system take them.
std::string nativeFromWindows1252(std::string_view text);

} // namespace vantrim::vtzpack
