/*
 * Converts ECDSA signatures between DER and the fixed-width side-by-side form. ecdsaDer recognises
 * DER by running the strict parse of ecdsaSideBySide, and otherwise splits the bytes into two
 * halves.
 */
#include "signing/ecdsa_value.h"

#include <algorithm>

namespace vantrim::signing {
namespace {

// A positive INTEGER in its shortest form and of at most `size` bytes, written right-aligned
// into `out`.
bool readNumber(der::Reader& in, std::size_t size, std::uint8_t* out) {
    const der::View value = in.next(der::kInteger, "number").content;
    if (value.empty() || value[0] & 0x80) return false;                           // negative
    if (value.size() > 1 && value[0] == 0 && !(value[1] & 0x80)) return false;    // not the shortest form
    const der::View magnitude = value[0] == 0 ? value.subspan(1) : value;
    // An empty magnitude means the value was a single 0, so zero is refused, as is a number too
    // long for the curve.
    if (magnitude.empty() || magnitude.size() > size) return false;
    // The number is right-aligned: at size 32, a 31-byte number lands at out + 1 and leaves out[0]
    // at 0 from the zero fill.
    std::copy(magnitude.begin(), magnitude.end(), out + size - magnitude.size());
    return true;
}

} // namespace

std::optional<der::Bytes> ecdsaSideBySide(der::View encoded, std::size_t size) {
    try {
        // The texts are empty because every fault becomes nullopt.
        der::Reader outer(encoded, "", "");
        der::Reader numbers = outer.inside(outer.next(der::kSequence, "numbers"));
        outer.requireEnd("");
        der::Bytes out(2 * size, 0);
        if (!readNumber(numbers, size, out.data()) || !readNumber(numbers, size, out.data() + size)) return std::nullopt;
        numbers.requireEnd("");
        return out;
    } catch (const der::Fault&) {
        return std::nullopt;
    }
}

std::optional<der::Bytes> ecdsaDer(der::View value, std::size_t size) {
    // Bytes that pass the strict parse are already in DER and are returned unchanged.
    if (ecdsaSideBySide(value, size)) return der::Bytes(value.begin(), value.end());
    if (value.size() != 2 * size) return std::nullopt;
    // Otherwise each half is re-encoded as its shortest INTEGER.
    const der::Bytes r = der::unsignedInteger(value.first(size)), s = der::unsignedInteger(value.subspan(size));
    return der::encode(der::kSequence, {r, s});
}

} // namespace vantrim::signing
