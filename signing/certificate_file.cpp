/*
 * Reads a certificate file as DER, or as PEM when a begin marker appears, decoding the base64
 * between the first begin marker and the next end marker with a small local decoder. Either way
 * the bytes must pass certificateFields before they are returned, so a caller only ever gets DER
 * of a key kind that packages can be signed with, and every refusal carries the file and the
 * setting.
 */
#include "signing/certificate_file.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <variant>

#include "formats/error.h"
#include "signing/certificate_fields.h"

namespace vantrim::signing {
namespace {

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----", kEnd = "-----END CERTIFICATE-----";

// The bytes of base64 text, blanks and line ends skipped; nothing for any other character.
std::optional<der::Bytes> base64(std::string_view text) {
    // The standard base64 alphabet: a character's index in it is its six-bit value.
    static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    der::Bytes out;
    std::uint32_t bits = 0;
    int count = 0;
    bool padded = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        // Padding only ends the text: any alphabet character after an '=' refuses the whole text,
        // and the number of '=' signs is not checked.
        if (c == '=') {
            padded = true;
            continue;
        }
        const std::size_t value = kAlphabet.find(c);
        if (value == std::string_view::npos || padded) return std::nullopt;
        bits = bits << 6 | static_cast<std::uint32_t>(value);
        // Every four characters give 24 bits, which are written as three bytes, most significant
        // first, before the bits start again.
        if (++count % 4 == 0) {
            out.push_back(static_cast<std::uint8_t>(bits >> 16));
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
            out.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
        }
    }
    // Leftover characters: one carries fewer than 8 bits and is refused; two give one byte, e.g.
    // "QQ" is 16 and 16, so bits = 1040 and 1040 >> 4 = 65; three give two bytes from the top 16
    // of their 18 bits.
    if (count % 4 == 1) return std::nullopt;
    if (count % 4 == 2) out.push_back(static_cast<std::uint8_t>(bits >> 4));
    if (count % 4 == 3) {
        out.push_back(static_cast<std::uint8_t>(bits >> 10));
        out.push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    return out;
}

} // namespace

der::Bytes readCertificateFile(const std::string& path, const std::string& setting) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot read the certificate " + path + " (" + setting + ")");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Without a begin marker, the whole file is taken as DER.
    der::Bytes bytes(text.begin(), text.end());
    const std::size_t begin = text.find(kBegin);
    if (begin != std::string::npos) {
        const std::size_t body = begin + kBegin.size(), end = text.find(kEnd, body);
        const std::optional<der::Bytes> decoded =
            end == std::string::npos ? std::nullopt : base64(std::string_view(text).substr(body, end - body));
        // A begin marker with no end marker after it, or with bad base64, leaves empty bytes;
        // certificateFields then refuses them, so the error still comes with its text.
        bytes = decoded.value_or(der::Bytes{});
    }
    const std::variant<CertificateFields, std::string> fields = certificateFields(bytes);
    if (const auto* fault = std::get_if<std::string>(&fields))
        throw Error("the certificate " + path + " (" + setting + ") cannot sign a package: " + *fault);
    return bytes;
}

} // namespace vantrim::signing
