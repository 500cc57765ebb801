#include <cstdint>

#include "signing/package_signing.h"

namespace vantrim::signing {
namespace {

constexpr std::size_t kShownCharacters = 64;

// The code point that starts at `at` and its length in bytes; a byte that starts no valid
// UTF-8 sequence is one character of its own, shown as U+FFFD.
std::pair<char32_t, std::size_t> codePointAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t first = byte(at);
    if (first < 0x80) return {first, 1};
    const std::size_t length = first >= 0xF5 ? 0 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
    char32_t point = first & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {0xFFFD, 1};
        point = point << 6 | (byte(at + i) & 0x3F);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point < 0xE000)) return {0xFFFD, 1};
    return {point, length};
}

// The C0 and C1 controls, DEL, and the marks and controls of the text's direction, with which
// a name could show as another.
bool hidden(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

std::string shownSignerName(std::string_view utf8) {
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto [point, length] = codePointAt(utf8, at);
        if (!hidden(point)) {
            if (characters == kShownCharacters) return shown + "...";
            shown += point == 0xFFFD && length == 1 ? std::string_view("\xEF\xBF\xBD") : utf8.substr(at, length);
            ++characters;
        }
        at += length;
    }
    return shown;
}

} // namespace vantrim::signing
