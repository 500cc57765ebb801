#pragma once
// DER as the signatures of packages and certificates use it: a strict reader (one-byte tags,
// definite lengths in their shortest form, nothing that runs past its enclosing element) and
// the few encoders that the signing library writes with.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace vantrim::signing::der {

inline constexpr std::uint8_t kInteger = 0x02, kBitString = 0x03, kOctetString = 0x04, kNull = 0x05, kOid = 0x06,
                              kSequence = 0x30, kSet = 0x31, kContext0 = 0xA0, kContext1 = 0xA1;

using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

// What is wrong with an encoding, in words that the reader's caller shows.
struct Fault {
    std::string what;
};

struct Element {
    std::uint8_t tag = 0;
    View content;
    View whole;   // tag, length and content
};

// The elements of an encoding one after another. A fault is thrown as Fault: `malformed` for
// an encoding that breaks the rules, the `unexpected` text followed by what was looked for
// when an element is not the one that must come.
class Reader {
public:
    Reader(View bytes, std::string malformed, std::string unexpected)
        : rest_(bytes), malformed_(std::move(malformed)), unexpected_(std::move(unexpected)) {}
    // A reader of an element's content, with this one's texts.
    Reader inside(const Element& element) const { return Reader(element.content, malformed_, unexpected_); }

    bool atEnd() const { return rest_.empty(); }
    std::uint8_t peekTag() const { return atEnd() ? 0 : rest_[0]; }
    Element next();
    // The next element, which must have the tag.
    Element next(std::uint8_t tag, const char* what);
    void requireEnd(const char* what) const;

    Fault malformed() const { return {malformed_}; }
    Fault unexpected(const char* what) const { return {unexpected_ + what}; }

private:
    View rest_;
    std::string malformed_, unexpected_;
};

bool equal(View bytes, View expected);

// An element of the tag around the content.
Bytes encode(std::uint8_t tag, View content);
// An element of the tag around the contents, one after another.
Bytes encode(std::uint8_t tag, std::initializer_list<View> contents);
// A non-negative INTEGER from its big-endian magnitude, in its shortest form.
Bytes unsignedInteger(View magnitude);

} // namespace vantrim::signing::der
