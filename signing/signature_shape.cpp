#include "signing/signature_shape.h"

#include <algorithm>
#include <array>
#include <optional>

#include "signing/certificate_fields.h"
#include "signing/der.h"
#include "signing/ecdsa_value.h"
#include "signing/oids.h"

namespace vantrim::signing {
namespace {

using namespace der;

Reader signatureReader(View bytes) {
    return Reader(bytes, "its signature is not well-formed DER", "its signature holds an unexpected ");
}

void requireOid(Reader& in, View expected, const char* what) {
    if (!equal(in.next(kOid, what).content, expected)) throw in.unexpected(what);
}

void requireVersion1(Reader& in, const char* what) {
    static constexpr std::array<std::uint8_t, 1> kOne = {1};
    if (!equal(in.next(kInteger, what).content, kOne)) throw in.unexpected(what);
}

// An algorithm identifier naming one of the algorithms, with no parameters or a NULL.
// An algorithm identifier naming one of the algorithms, with no parameters or, where
// `nullAllowed`, a NULL.
void requireAlgorithm(Reader& from, std::initializer_list<View> allowed, const char* what, bool nullAllowed = true) {
    Reader in = from.inside(from.next(kSequence, what));
    const Element oid = in.next(kOid, what);
    if (std::none_of(allowed.begin(), allowed.end(), [&](View a) { return equal(oid.content, a); }))
        throw in.unexpected(what);
    if (!in.atEnd() && (!nullAllowed || !in.next(kNull, what).content.empty())) throw in.unexpected(what);
    in.requireEnd(what);
}

// The signer's information, its signature value of the form that the key of the certificate
// calls for: an RSA value, or an ECDSA pair of numbers in its one DER form.
void checkSignerInfo(Reader in, KeyKind key) {
    requireVersion1(in, "signer version");
    // The issuer and serial number of the signer's certificate, which the libraries match.
    Reader sid = in.inside(in.next(kSequence, "signer identifier"));
    sid.next(kSequence, "signer identifier");
    sid.next(kInteger, "signer identifier");
    sid.requireEnd("signer identifier");
    requireAlgorithm(in, {oids::kSha256}, "digest algorithm of its signer");
    if (in.peekTag() == kContext0) in.next();   // the signed attributes, which the signature value covers
    if (key == KeyKind::Rsa) {
        requireAlgorithm(in, {oids::kRsa, oids::kSha256Rsa}, "signature algorithm");
        in.next(kOctetString, "signature value");
    } else {
        requireAlgorithm(in, {oids::kSha256Ecdsa}, "signature algorithm", false);
        if (!ecdsaSideBySide(in.next(kOctetString, "signature value").content, ecdsaCoordinateSize(key)))
            throw in.unexpected("signature value");
    }
    in.requireEnd("unsigned attribute");
}

SignatureShape shapeOf(View signature) {
    Reader outer = signatureReader(signature);
    Reader contentInfo = outer.inside(outer.next(kSequence, "content info"));
    outer.requireEnd("byte after its end");
    requireOid(contentInfo, oids::kSignedData, "content type");
    Reader explicitContent = contentInfo.inside(contentInfo.next(kContext0, "content"));
    contentInfo.requireEnd("content");
    Reader signedData = explicitContent.inside(explicitContent.next(kSequence, "signed data"));
    explicitContent.requireEnd("signed data");

    requireVersion1(signedData, "version");
    Reader digests = signedData.inside(signedData.next(kSet, "digest algorithm"));
    requireAlgorithm(digests, {oids::kSha256}, "digest algorithm");
    digests.requireEnd("digest algorithm");
    Reader content = signedData.inside(signedData.next(kSequence, "content type of the signed data"));
    requireOid(content, oids::kData, "content type of the signed data");
    content.requireEnd("content inside the signature");   // the package's bytes are not in it

    Reader certificates = signedData.inside(signedData.next(kContext0, "certificate set"));
    const Element certificate = certificates.next(kSequence, "certificate");
    certificates.requireEnd("second certificate");
    const std::variant<CertificateFields, std::string> fields = certificateFields(certificate.whole);
    if (const auto* fault = std::get_if<std::string>(&fields)) throw Fault{"the certificate in its signature: " + *fault};
    if (signedData.peekTag() == kContext1) throw signedData.unexpected("revocation list");
    Reader signers = signedData.inside(signedData.next(kSet, "signer"));
    checkSignerInfo(signers.inside(signers.next(kSequence, "signer")), std::get<CertificateFields>(fields).key);
    signers.requireEnd("second signer");
    signedData.requireEnd("field after its signers");
    return {certificate.whole};
}

} // namespace

std::variant<SignatureShape, std::string> signatureShape(std::span<const std::uint8_t> signature) {
    try {
        return shapeOf(signature);
    } catch (const der::Fault& fault) {
        return fault.what;
    }
}

} // namespace vantrim::signing
