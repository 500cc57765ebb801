/*
 * Builds a CMS SignedData in DER for a package: the signed attributes hold the content type and
 * the package's SHA-256, and signedData wraps them with the signer's certificate and a signature
 * value passed in. The certificate is parsed first, to choose the signature algorithm and to take
 * the issuer and serial for the signer identifier. The message carries no content, so the
 * package's bytes stay detached.
 */
#include "signing/signed_data.h"

#include <variant>

#include "formats/error.h"
#include "signing/certificate_fields.h"
#include "signing/ecdsa_value.h"
#include "signing/oids.h"

namespace vantrim::signing {
namespace {

using namespace der;

// The version 1 that both the SignedData and its signer's information carry.
constexpr std::array<std::uint8_t, 1> kOne = {1};

// An attribute: its type, then a set holding its one value, already encoded.
Bytes attribute(View oid, View value) { return encode(kSequence, {encode(kOid, oid), encode(kSet, value)}); }

} // namespace

Bytes signedAttributes(const Sha256Digest& packageDigest) {
    // A set's members in the order of their encodings, as DER has them: the content type's is
    // the shorter.
    return encode(kSet, {attribute(oids::kContentType, encode(kOid, oids::kData)),
                         attribute(oids::kMessageDigest, encode(kOctetString, packageDigest))});
}

Bytes signedData(View certificate, View attributes, View signatureValue, const std::string& certificateName) {
    const std::variant<CertificateFields, std::string> parsed = certificateFields(certificate);
    if (const auto* fault = std::get_if<std::string>(&parsed))
        throw Error("the certificate " + certificateName + " cannot sign a package: " + *fault);
    const CertificateFields& fields = std::get<CertificateFields>(parsed);
    // An RSA value goes in as given; an ECDSA one is replaced below by its DER form.
    Bytes algorithm, value(signatureValue.begin(), signatureValue.end());
    if (fields.key == KeyKind::Rsa) {
        algorithm = encode(kSequence, {encode(kOid, oids::kRsa), encode(kNull, View{})});
    } else {
        const std::size_t size = ecdsaCoordinateSize(fields.key);
        // Either form is taken: two numbers in DER, or 2 × size bytes side by side, so 64 bytes
        // where size is 32.
        const std::optional<Bytes> ecdsa = ecdsaDer(signatureValue, size);
        if (!ecdsa)
            throw Error("the signature value is no ECDSA signature for the key of the certificate " + certificateName +
                        ": neither two numbers in DER nor " + std::to_string(2 * size) + " bytes side by side");
        value = *ecdsa;
        // The ECDSA algorithm identifier has no parameters, not even the NULL that RSA's has
        // above.
        algorithm = encode(kSequence, encode(kOid, oids::kSha256Ecdsa));
    }
    const Bytes sha256 = encode(kSequence, encode(kOid, oids::kSha256));
    // The signed attributes go in as an implicitly tagged [0] of the set's contents.
    Bytes signedAttributesField(attributes.begin(), attributes.end());
    // Only the tag byte changes, from SET to [0]; the length and contents stay the same bytes.
    if (signedAttributesField.empty() || signedAttributesField[0] != kSet)
        throw Error("the signed attributes are not a DER set");
    signedAttributesField[0] = kContext0;
    const Bytes signerInfo =
        encode(kSequence, {unsignedInteger(kOne), encode(kSequence, {fields.issuer, fields.serial}), sha256,
                           signedAttributesField, algorithm, encode(kOctetString, value)});
    // The encapsulated content names only the data type and holds no bytes, and the one
    // certificate goes inside [0].
    const Bytes content =
        encode(kSequence, {unsignedInteger(kOne), encode(kSet, sha256), encode(kSequence, encode(kOid, oids::kData)),
                           encode(kContext0, certificate), encode(kSet, signerInfo)});
    return encode(kSequence, {encode(kOid, oids::kSignedData), encode(kContext0, content)});
}

} // namespace vantrim::signing
