/*
 * Reads DER elements by splitting the unread view into tag, length and content and advancing past
 * them, refusing every non-strict encoding, and writes elements whose lengths take the shortest
 * form. Faults are thrown as texts that the reader carries.
 */
#include "signing/der.h"

#include <algorithm>

namespace vantrim::signing::der {

Element Reader::next() {
    // A tag whose low five bits are 0x1F would start a multi-byte tag, and that is refused.
    if (rest_.size() < 2 || (rest_[0] & 0x1F) == 0x1F) throw malformed();
    std::size_t header = 2, length = rest_[1];
    if (length & 0x80) {
        const std::size_t bytes = length & 0x7F;
        // Refused here: 0x80 (indefinite length), more than four length bytes and a leading zero
        // length byte; below, a long form for a length under 128. E.g. 82 01 00 gives 256 with a
        // header of 4.
        if (bytes == 0 || bytes > 4 || rest_.size() < 2 + bytes || rest_[2] == 0) throw malformed();
        length = 0;
        for (std::size_t i = 0; i < bytes; ++i) length = length << 8 | rest_[2 + i];
        if (length < 0x80) throw malformed();
        header += bytes;
    }
    // The subtraction cannot overflow, because header is at most rest_.size() at this point.
    if (length > rest_.size() - header) throw malformed();
    const Element element{rest_[0], rest_.subspan(header, length), rest_.first(header + length)};
    rest_ = rest_.subspan(header + length);
    return element;
}

Element Reader::next(std::uint8_t tag, const char* what) {
    if (atEnd() || rest_[0] != tag) throw unexpected(what);
    return next();
}

void Reader::requireEnd(const char* what) const {
    if (!atEnd()) throw unexpected(what);
}

// The four-iterator form also requires equal lengths, so a prefix does not match.
bool equal(View bytes, View expected) { return std::equal(bytes.begin(), bytes.end(), expected.begin(), expected.end()); }

Bytes encode(std::uint8_t tag, std::initializer_list<View> contents) {
    std::size_t length = 0;
    for (View c : contents) length += c.size();
    Bytes out{tag};
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
    } else {
        Bytes digits;
        // The length bytes are big-endian with no leading zero: 300 gives 01 2C and the prefix
        // 0x82.
        for (std::size_t n = length; n != 0; n >>= 8) digits.insert(digits.begin(), static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(0x80 | digits.size()));
        out.insert(out.end(), digits.begin(), digits.end());
    }
    for (View c : contents) out.insert(out.end(), c.begin(), c.end());
    return out;
}

Bytes encode(std::uint8_t tag, View content) { return encode(tag, {content}); }

Bytes unsignedInteger(View magnitude) {
    while (!magnitude.empty() && magnitude.front() == 0) magnitude = magnitude.subspan(1);
    Bytes value;
    // A zero byte is added when the magnitude is empty (zero encodes as 02 01 00) or when its top
    // bit would read as negative: 80 becomes 02 02 00 80.
    if (magnitude.empty() || magnitude.front() & 0x80) value.push_back(0);
    value.insert(value.end(), magnitude.begin(), magnitude.end());
    return encode(kInteger, value);
}

} // namespace vantrim::signing::der
