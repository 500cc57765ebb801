/*
 * Converts text between UTF-8 and the single-byte Windows-1252 encoding. windows1252FromUtf8
 * decodes and checks each UTF-8 sequence, then finds its byte either directly or by searching the
 * table for bytes 0x80 to 0x9F. utf8FromWindows1252 maps each byte through characterOf and encodes
 * the result with appendUtf8. Both directions read the one table, so a change to it changes both
 * alike.
 */
#include "tools/vtzpack/windows1252.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "formats/error.h"

namespace vantrim::vtzpack {
namespace {

// The characters of bytes 0x80 to 0x9F; the unassigned ones stand for themselves.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t characterOf(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte; }

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Two bytes cover U+0080 to U+07FF, and three cover the rest, since characterOf yields
        // nothing at or above U+10000; for example 0xE9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 |
        // 0x29).
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string codePoint(char32_t c) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
    return hex;
}

Error malformed(std::string_view utf8) { return Error("\"" + std::string(utf8) + "\" is not valid UTF-8"); }

} // namespace

std::string windows1252FromUtf8(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        // Rejects a lead byte that starts no sequence, and a sequence whose last continuation byte
        // would lie past the end.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= utf8.size()) throw malformed(utf8);
        // For 1, 2 or 3 extra bytes, 0x3F >> extra gives the masks 0x1F, 0x0F and 0x07, which keep
        // the lead's 5, 4 or 3 payload bits.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) throw malformed(utf8);
            c = c << 6 | (next & 0x3F);
        }
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, values beyond U+10FFFF and UTF-16 surrogates; for example C0 80
        // decodes to 0 with one extra byte, and 0 is below kSmallest[1].
        if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) throw malformed(utf8);
        i += static_cast<std::size_t>(extra) + 1;

        int byte = -1;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) byte = static_cast<int>(c);
        // Code points from U+0080 to U+009F and any above U+00FF reach this search; only a match
        // in the table gives them a byte.
        for (int b = 0x80; b < 0xA0 && byte < 0; ++b)
            if (kHighControls[b - 0x80] == c) byte = b;
        if (byte < 0)
            throw Error("\"" + std::string(utf8) + "\" has a character that Windows-1252 cannot hold (U+" +
                        codePoint(c) + ")");
        out += static_cast<char>(byte);
    }
    return out;
}

std::string utf8FromWindows1252(std::string_view text) {
    std::string out;
    for (char ch : text) appendUtf8(out, characterOf(static_cast<unsigned char>(ch)));
    return out;
}

std::string nativeFromWindows1252(std::string_view text) {
#ifdef _WIN32
    return std::string(text);
#else
    return utf8FromWindows1252(text);
#endif
}

} // namespace vantrim::vtzpack
