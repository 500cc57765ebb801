#include "signing/signature_shape.h"

#include <algorithm>
#include <array>
#include <optional>

namespace vantrim::signing {
namespace {

constexpr std::uint8_t kInteger = 0x02, kOctetString = 0x04, kNull = 0x05, kOid = 0x06, kSequence = 0x30,
                       kSet = 0x31, kContext0 = 0xA0, kContext1 = 0xA1;

// The contents of the object identifiers that a package signature names.
constexpr std::array<std::uint8_t, 9> kSignedDataOid = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
constexpr std::array<std::uint8_t, 9> kDataOid = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};
constexpr std::array<std::uint8_t, 9> kSha256Oid = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
constexpr std::array<std::uint8_t, 9> kRsaOid = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
constexpr std::array<std::uint8_t, 9> kSha256RsaOid = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B};

// What is wrong with the signature's form; thrown inside this file only.
struct Fault {
    std::string what;
};

struct Element {
    std::uint8_t tag = 0;
    std::span<const std::uint8_t> content;
    std::span<const std::uint8_t> whole;   // tag, length and content
};

// The elements of a DER encoding one after another: definite lengths in their shortest form,
// one-byte tags, nothing that runs past its enclosing element.
class Elements {
public:
    explicit Elements(std::span<const std::uint8_t> bytes) : rest_(bytes) {}
    bool atEnd() const { return rest_.empty(); }

    Element next() {
        if (rest_.size() < 2 || (rest_[0] & 0x1F) == 0x1F) throw malformed();
        std::size_t header = 2, length = rest_[1];
        if (length & 0x80) {
            const std::size_t bytes = length & 0x7F;
            if (bytes == 0 || bytes > 4 || rest_.size() < 2 + bytes || rest_[2] == 0) throw malformed();
            length = 0;
            for (std::size_t i = 0; i < bytes; ++i) length = length << 8 | rest_[2 + i];
            if (length < 0x80) throw malformed();
            header += bytes;
        }
        if (length > rest_.size() - header) throw malformed();
        const Element element{rest_[0], rest_.subspan(header, length), rest_.first(header + length)};
        rest_ = rest_.subspan(header + length);
        return element;
    }
    // The next element, which must have the tag.
    Element next(std::uint8_t tag, const char* what) {
        if (atEnd() || rest_[0] != tag) throw unexpected(what);
        return next();
    }
    std::uint8_t peekTag() const { return atEnd() ? 0 : rest_[0]; }
    void requireEnd(const char* what) const {
        if (!atEnd()) throw unexpected(what);
    }

    static Fault malformed() { return {"its signature is not well-formed DER"}; }
    static Fault unexpected(const char* what) { return {std::string("its signature holds an unexpected ") + what}; }

private:
    std::span<const std::uint8_t> rest_;
};

bool equal(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> expected) {
    return std::equal(bytes.begin(), bytes.end(), expected.begin(), expected.end());
}

void requireOid(Elements& in, std::span<const std::uint8_t> expected, const char* what) {
    if (!equal(in.next(kOid, what).content, expected)) throw Elements::unexpected(what);
}

void requireVersion1(Elements& in, const char* what) {
    static constexpr std::array<std::uint8_t, 1> kOne = {1};
    if (!equal(in.next(kInteger, what).content, kOne)) throw Elements::unexpected(what);
}

// An algorithm identifier naming one of the algorithms, with no parameters or a NULL.
void requireAlgorithm(const Element& identifier, std::initializer_list<std::span<const std::uint8_t>> allowed,
                      const char* what) {
    if (identifier.tag != kSequence) throw Elements::unexpected(what);
    Elements in(identifier.content);
    const Element oid = in.next(kOid, what);
    if (std::none_of(allowed.begin(), allowed.end(), [&](auto a) { return equal(oid.content, a); }))
        throw Elements::unexpected(what);
    if (!in.atEnd() && !in.next(kNull, what).content.empty()) throw Elements::unexpected(what);
    in.requireEnd(what);
}

void checkSignerInfo(const Element& signerInfo) {
    Elements in(signerInfo.content);
    requireVersion1(in, "signer version");
    // The issuer and serial number of the signer's certificate, which the libraries match.
    Elements sid(in.next(kSequence, "signer identifier").content);
    sid.next(kSequence, "signer identifier");
    sid.next(kInteger, "signer identifier");
    sid.requireEnd("signer identifier");
    requireAlgorithm(in.next(), {kSha256Oid}, "digest algorithm of its signer");
    if (in.peekTag() == kContext0) in.next();   // the signed attributes, which the signature value covers
    requireAlgorithm(in.next(), {kRsaOid, kSha256RsaOid}, "signature algorithm");
    in.next(kOctetString, "signature value");
    in.requireEnd("unsigned attribute");
}

SignatureShape shapeOf(std::span<const std::uint8_t> signature) {
    Elements outer(signature);
    Elements contentInfo(outer.next(kSequence, "content info").content);
    outer.requireEnd("byte after its end");
    requireOid(contentInfo, kSignedDataOid, "content type");
    Elements explicitContent(contentInfo.next(kContext0, "content").content);
    contentInfo.requireEnd("content");
    Elements signedData(explicitContent.next(kSequence, "signed data").content);
    explicitContent.requireEnd("signed data");

    requireVersion1(signedData, "version");
    Elements digests(signedData.next(kSet, "digest algorithm").content);
    requireAlgorithm(digests.next(), {kSha256Oid}, "digest algorithm");
    digests.requireEnd("digest algorithm");
    Elements content(signedData.next(kSequence, "content type of the signed data").content);
    requireOid(content, kDataOid, "content type of the signed data");
    content.requireEnd("content inside the signature");   // the package's bytes are not in it

    Elements certificates(signedData.next(kContext0, "certificate set").content);
    const Element certificate = certificates.next(kSequence, "certificate");
    certificates.requireEnd("second certificate");
    if (signedData.peekTag() == kContext1) throw Elements::unexpected("revocation list");
    Elements signers(signedData.next(kSet, "signer").content);
    checkSignerInfo(signers.next(kSequence, "signer"));
    signers.requireEnd("second signer");
    signedData.requireEnd("field after its signers");
    return {certificate.whole};
}

} // namespace

std::variant<SignatureShape, std::string> signatureShape(std::span<const std::uint8_t> signature) {
    try {
        return shapeOf(signature);
    } catch (const Fault& fault) {
        return fault.what;
    }
}

} // namespace vantrim::signing
