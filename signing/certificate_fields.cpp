#include "signing/certificate_fields.h"

#include "signing/oids.h"

namespace vantrim::signing {
namespace {

KeyKind keyKindOf(der::Reader& algorithm) {
    const der::Element oid = algorithm.next(der::kOid, "key algorithm");
    if (der::equal(oid.content, oids::kRsa)) return KeyKind::Rsa;
    if (!der::equal(oid.content, oids::kEcPublicKey)) throw algorithm.unexpected("key algorithm");
    const der::Element curve = algorithm.next(der::kOid, "curve");
    if (der::equal(curve.content, oids::kP256)) return KeyKind::EcdsaP256;
    if (der::equal(curve.content, oids::kP384)) return KeyKind::EcdsaP384;
    throw algorithm.unexpected("curve");
}

} // namespace

std::variant<CertificateFields, std::string> certificateFields(der::View certificate) {
    try {
        der::Reader outer(certificate, "it is not well-formed DER",
                          "it is no X.509 certificate of an RSA, ECDSA P-256 or P-384 key: unexpected at its ");
        der::Reader cert = outer.inside(outer.next(der::kSequence, "start"));
        outer.requireEnd("end");
        der::Reader tbs = cert.inside(cert.next(der::kSequence, "body"));
        // The issuer's signature over the body, which covers none of its own bytes: a bit string
        // of whole bytes, and nothing after it. (A count of unused bits that is not 0 would be
        // a second encoding of the same signature, which some libraries verify all the same.)
        cert.next(der::kSequence, "signature algorithm");
        const der::View signature = cert.next(der::kBitString, "signature").content;
        if (signature.empty() || signature[0] != 0) throw cert.unexpected("signature");
        cert.requireEnd("end");
        if (tbs.peekTag() == der::kContext0) tbs.next();   // the version
        CertificateFields fields;
        fields.serial = tbs.next(der::kInteger, "serial number").whole;
        tbs.next(der::kSequence, "signature algorithm");
        fields.issuer = tbs.next(der::kSequence, "issuer").whole;
        tbs.next(der::kSequence, "validity");
        tbs.next(der::kSequence, "subject");
        der::Reader publicKey = tbs.inside(tbs.next(der::kSequence, "public key"));
        der::Reader algorithm = publicKey.inside(publicKey.next(der::kSequence, "key algorithm"));
        fields.key = keyKindOf(algorithm);
        return fields;
    } catch (const der::Fault& fault) {
        return fault.what;
    }
}

std::size_t ecdsaCoordinateSize(KeyKind key) {
    switch (key) {
    case KeyKind::EcdsaP256: return 32;
    case KeyKind::EcdsaP384: return 48;
    case KeyKind::Rsa: break;
    }
    return 0;
}

} // namespace vantrim::signing
