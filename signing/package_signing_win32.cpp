// The checking half of the signing interface over the system's CryptoAPI (crypt32), for
// SETUP.EXE and vtzpack.exe; the signing half, which only vtzpack.exe needs, is in
// package_signer_win32.cpp.
#include <windows.h>
#include <wincrypt.h>
#include <bcrypt.h>

#include <algorithm>
#include <variant>
#include <string>
#include <string_view>
#include <vector>

#include "formats/error.h"
#include "signing/certificate_fields.h"
#include "signing/crypto_api_win32.h"
#include "signing/ecdsa_value.h"
#include "signing/package_signing.h"
#include "signing/pe_certificate.h"

namespace vantrim::signing {

namespace crypto_api {

std::vector<std::uint8_t> messageParam(HCRYPTMSG message, DWORD param) {
    DWORD size = 0;
    if (!CryptMsgGetParam(message, param, 0, nullptr, &size)) return {};
    std::vector<std::uint8_t> bytes(size);
    if (!CryptMsgGetParam(message, param, 0, bytes.data(), &size)) return {};
    bytes.resize(size);
    return bytes;
}

namespace {

std::string narrowed(std::wstring_view text, UINT page) {
    const int n = WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(n, 0)), '\0');
    WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring widened(std::string_view utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(n, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

} // namespace

Certificate certificateOf(PCCERT_CONTEXT cert) {
    Certificate out;
    out.der.assign(cert->pbCertEncoded, cert->pbCertEncoded + cert->cbCertEncoded);
    // Shown as shownSignerName gives it, in the system's code page, as every other text of the
    // program's windows, notices and log: a name in UTF-8 would show its letters beyond ASCII as
    // pairs of wrong ones.
    const DWORD length = CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
    std::wstring name(length, L'\0');
    CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), length);
    name.resize(wcsnlen(name.c_str(), name.size()));
    std::wstring shown = widened(shownSignerName(narrowed(name, CP_UTF8)));
    out.subject = narrowed(shown, CP_ACP);
    return out;
}

bool eachPiece(Stream& content, std::int64_t size,
               const std::function<bool(const std::uint8_t* piece, DWORD n, bool last)>& take) {
    constexpr std::size_t kPiece = 1 << 20;
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::int64_t>(size, kPiece)));
    content.seek(0);
    std::int64_t left = size;
    do {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, kPiece));
        content.readExact(piece.data(), n);
        left -= static_cast<std::int64_t>(n);
        if (!take(piece.data(), static_cast<DWORD>(n), left == 0)) return false;
    } while (left > 0);
    return true;
}

} // namespace crypto_api

namespace {

using namespace crypto_api;

CertContext contextOf(const Certificate& certificate) {
    return CertContext(CertCreateCertificateContext(kEncoding, certificate.der.data(),
                                                    static_cast<DWORD>(certificate.der.size())));
}

// The certificate of the message's one signer, from the certificates that the message carries.
CertContext signerOf(HCRYPTMSG message) {
    DWORD count = 0, size = sizeof count;
    if (!CryptMsgGetParam(message, CMSG_SIGNER_COUNT_PARAM, 0, &count, &size) || count != 1) return {};
    size = 0;
    if (!CryptMsgGetParam(message, CMSG_SIGNER_CERT_INFO_PARAM, 0, nullptr, &size)) return {};
    std::vector<std::uint8_t> info(size);
    if (!CryptMsgGetParam(message, CMSG_SIGNER_CERT_INFO_PARAM, 0, info.data(), &size)) return {};
    const Store certificates(CertOpenStore(CERT_STORE_PROV_MSG, kEncoding, 0, 0, message));
    if (!certificates) return {};
    return CertContext(CertGetSubjectCertificateFromStore(certificates.get(), kEncoding,
                                                          reinterpret_cast<PCERT_INFO>(info.data())));
}


Hash newSha256(HCRYPTPROV provider) {
    HCRYPTHASH hash = 0;
    if (!CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) return {};
    return Hash(hash);
}

// The SHA-256 of the first `size` bytes of the stream, read once from its start in pieces.
Hash hashOfContent(HCRYPTPROV provider, Stream& content, std::int64_t size) {
    Hash hash = newSha256(provider);
    if (!hash || !eachPiece(content, size, [&](const std::uint8_t* piece, DWORD n, bool) {
            return CryptHashData(hash.get(), piece, n, 0) != FALSE;
        }))
        return {};
    return hash;
}

std::vector<std::uint8_t> hashValue(HCRYPTHASH hash) {
    std::vector<std::uint8_t> value(32);
    DWORD size = static_cast<DWORD>(value.size());
    if (!CryptGetHashParam(hash, HP_HASHVAL, value.data(), &size, 0)) return {};
    value.resize(size);
    return value;
}

// The value of the one message-digest attribute among the signed attributes; empty when there
// is none or more than one.
std::vector<std::uint8_t> messageDigestOf(const CRYPT_ATTRIBUTES& attributes) {
    std::vector<std::uint8_t> found;
    int digests = 0;
    for (DWORD i = 0; i < attributes.cAttr; ++i) {
        const CRYPT_ATTRIBUTE& a = attributes.rgAttr[i];
        if (std::string_view(a.pszObjId) != szOID_RSA_messageDigest) continue;
        if (++digests > 1 || a.cValue != 1) return {};
        DWORD size = 0;
        if (!CryptDecodeObject(kEncoding, X509_OCTET_STRING, a.rgValue[0].pbData, a.rgValue[0].cbData, 0, nullptr, &size))
            return {};
        std::vector<std::uint8_t> decoded(size);
        if (!CryptDecodeObject(kEncoding, X509_OCTET_STRING, a.rgValue[0].pbData, a.rgValue[0].cbData, 0, decoded.data(),
                               &size))
            return {};
        const auto* digest = reinterpret_cast<const CRYPT_DATA_BLOB*>(decoded.data());
        found.assign(digest->pbData, digest->pbData + digest->cbData);
    }
    return found;
}

// The digest that the signer signed: the content's own, or, where the signature covers signed
// attributes, theirs (in DER, as a set), once their message digest is the content's.
std::vector<std::uint8_t> signedDigest(HCRYPTPROV provider, Hash content, const CMSG_SIGNER_INFO& signer) {
    if (!content) return {};
    const std::vector<std::uint8_t> contentDigest = hashValue(content.get());
    if (signer.AuthAttrs.cAttr == 0) return contentDigest;
    const std::vector<std::uint8_t> digest = messageDigestOf(signer.AuthAttrs);
    if (digest.empty() || digest != contentDigest) return {};
    DWORD size = 0;
    if (!CryptEncodeObject(kEncoding, PKCS_ATTRIBUTES, &signer.AuthAttrs, nullptr, &size)) return {};
    std::vector<std::uint8_t> encoded(size);
    if (!CryptEncodeObject(kEncoding, PKCS_ATTRIBUTES, &signer.AuthAttrs, encoded.data(), &size)) return {};
    Hash attributes = newSha256(provider);
    if (!attributes || !CryptHashData(attributes.get(), encoded.data(), size, 0)) return {};
    return hashValue(attributes.get());
}

void closeAlgorithm(BCRYPT_ALG_HANDLE algorithm) { BCryptCloseAlgorithmProvider(algorithm, 0); }
void destroyCngKey(BCRYPT_KEY_HANDLE key) { BCryptDestroyKey(key); }
using Algorithm = UniqueResource<BCRYPT_ALG_HANDLE, closeAlgorithm>;
using CngKey = UniqueResource<BCRYPT_KEY_HANDLE, destroyCngKey>;

// An ECDSA signature (its DER form) over the digest, checked by CNG with the certificate's key.
// The public key is the point that the certificate holds uncompressed (0x04, x, y).
bool ecdsaVerifies(const CERT_PUBLIC_KEY_INFO& key, KeyKind kind, const std::vector<std::uint8_t>& digest,
                   der::View value) {
    const std::size_t size = ecdsaCoordinateSize(kind);
    const std::optional<der::Bytes> numbers = ecdsaSideBySide(value, size);
    const CRYPT_BIT_BLOB& point = key.PublicKey;
    if (!numbers || point.cbData != 1 + 2 * size || point.pbData[0] != 0x04) return false;
    BCRYPT_ALG_HANDLE rawAlgorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&rawAlgorithm, kind == KeyKind::EcdsaP256 ? BCRYPT_ECDSA_P256_ALGORITHM
                                                                               : BCRYPT_ECDSA_P384_ALGORITHM,
                                    nullptr, 0) != 0)
        return false;
    const Algorithm algorithm(rawAlgorithm);
    std::vector<std::uint8_t> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 2 * size);
    auto* header = reinterpret_cast<BCRYPT_ECCKEY_BLOB*>(blob.data());
    header->dwMagic = kind == KeyKind::EcdsaP256 ? BCRYPT_ECDSA_PUBLIC_P256_MAGIC : BCRYPT_ECDSA_PUBLIC_P384_MAGIC;
    header->cbKey = static_cast<ULONG>(size);
    std::copy(point.pbData + 1, point.pbData + point.cbData, blob.begin() + sizeof(BCRYPT_ECCKEY_BLOB));
    BCRYPT_KEY_HANDLE rawKey = nullptr;
    if (BCryptImportKeyPair(algorithm.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &rawKey, blob.data(),
                            static_cast<ULONG>(blob.size()), 0) != 0)
        return false;
    const CngKey publicKey(rawKey);
    std::vector<std::uint8_t> hash = digest;
    der::Bytes signature = *numbers;
    return BCryptVerifySignature(publicKey.get(), nullptr, hash.data(), static_cast<ULONG>(hash.size()),
                                 signature.data(), static_cast<ULONG>(signature.size()), 0) == 0;
}

} // namespace

namespace crypto_api {

bool signatureVerifies(PCCERT_CONTEXT certificate, const std::vector<std::uint8_t>& digest, der::View value) {
    const std::variant<CertificateFields, std::string> fields =
        certificateFields(der::View(certificate->pbCertEncoded, certificate->cbCertEncoded));
    if (!std::holds_alternative<CertificateFields>(fields) || digest.size() != 32 || value.empty()) return false;
    const KeyKind kind = std::get<CertificateFields>(fields).key;
    const CERT_PUBLIC_KEY_INFO& publicKey = certificate->pCertInfo->SubjectPublicKeyInfo;
    if (kind != KeyKind::Rsa) return ecdsaVerifies(publicKey, kind, digest, value);

    HCRYPTPROV rawProvider = 0;
    if (!CryptAcquireContextA(&rawProvider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return false;
    const Provider provider(rawProvider);
    const Hash hash = newSha256(provider.get());
    HCRYPTKEY rawKey = 0;
    if (!hash || !CryptSetHashParam(hash.get(), HP_HASHVAL, digest.data(), 0) ||
        !CryptImportPublicKeyInfo(provider.get(), kEncoding, const_cast<CERT_PUBLIC_KEY_INFO*>(&publicKey), &rawKey))
        return false;
    const Key key(rawKey);
    // CryptoAPI takes the signature's bytes least significant first; CMS gives them the other way.
    std::vector<std::uint8_t> reversed(value.rbegin(), value.rend());
    return CryptVerifySignatureA(hash.get(), reversed.data(), static_cast<DWORD>(reversed.size()), key.get(), nullptr,
                                 0) != FALSE;
}

} // namespace crypto_api

std::optional<Certificate> verifiedSigner(Stream& content, std::int64_t contentSize,
                                          std::span<const std::uint8_t> signature) {
    // The message is decoded without its content; the content is hashed here, piece by piece,
    // and the signature checked against that hash with the signer's public key, all by the
    // system's CryptoAPI (CNG for ECDSA). (Giving the content to the message instead takes it
    // in one update under Wine, which copies all of it: a package of 150 MB took 320 MB and 4 s
    // to check.)
    const Message message(CryptMsgOpenToDecode(kEncoding, CMSG_DETACHED_FLAG, 0, 0, nullptr, nullptr));
    if (!message ||
        !CryptMsgUpdate(message.get(), signature.data(), static_cast<DWORD>(signature.size()), TRUE))
        return std::nullopt;
    const CertContext signerCertificate = signerOf(message.get());
    const std::vector<std::uint8_t> info = messageParam(message.get(), CMSG_SIGNER_INFO_PARAM);
    if (!signerCertificate || info.size() < sizeof(CMSG_SIGNER_INFO)) return std::nullopt;
    const auto& signer = *reinterpret_cast<const CMSG_SIGNER_INFO*>(info.data());
    if (!signer.HashAlgorithm.pszObjId || std::string_view(signer.HashAlgorithm.pszObjId) != szOID_NIST_sha256)
        return std::nullopt;

    HCRYPTPROV rawProvider = 0;
    if (!CryptAcquireContextA(&rawProvider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return std::nullopt;
    const Provider provider(rawProvider);
    const std::vector<std::uint8_t> digest =
        signedDigest(provider.get(), hashOfContent(provider.get(), content, contentSize), signer);
    if (digest.empty() ||
        !signatureVerifies(signerCertificate.get(), digest,
                           der::View(signer.EncryptedHash.pbData, signer.EncryptedHash.cbData)))
        return std::nullopt;
    return certificateOf(signerCertificate.get());
}

std::array<std::uint8_t, 32> contentDigest(Stream& content, std::int64_t contentSize) {
    HCRYPTPROV rawProvider = 0;
    if (!CryptAcquireContextA(&rawProvider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
        throw Error("cannot compute the package's SHA-256");
    const Provider provider(rawProvider);
    const Hash hash = hashOfContent(provider.get(), content, contentSize);
    const std::vector<std::uint8_t> value = hash ? hashValue(hash.get()) : std::vector<std::uint8_t>{};
    if (value.size() != 32) throw Error("cannot compute the package's SHA-256");
    std::array<std::uint8_t, 32> digest{};
    std::copy(value.begin(), value.end(), digest.begin());
    return digest;
}

std::optional<Certificate> programSigner(const std::string& path) {
    // The program's own certificate table says whether it is signed: a signature that is there
    // but cannot be read is an error, never taken for none, or a damaged signature would let
    // a signed installer take any package.
    const std::optional<std::vector<std::uint8_t>> pkcs7 = authenticodeSignature(path);
    if (!pkcs7) return std::nullopt;
    return authenticodeSigner(*pkcs7, path);
}

Certificate authenticodeSigner(std::span<const std::uint8_t> pkcs7, const std::string& path) {
    const Message message(CryptMsgOpenToDecode(kEncoding, 0, 0, 0, nullptr, nullptr));
    CertContext signer;
    if (message && CryptMsgUpdate(message.get(), pkcs7.data(), static_cast<DWORD>(pkcs7.size()), TRUE))
        signer = signerOf(message.get());
    if (!signer) throw Error(path + " carries an Authenticode signature that names no signer's certificate");
    return certificateOf(signer.get());
}

bool certifiedBy(const Certificate& certificate, const Certificate& issuer) {
    const CertContext subject = contextOf(certificate), by = contextOf(issuer);
    return subject && by &&
           CryptVerifyCertificateSignatureEx(0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_CERT,
                                             const_cast<CERT_CONTEXT*>(subject.get()),
                                             CRYPT_VERIFY_CERT_SIGN_ISSUER_PUBKEY,
                                             &by.get()->pCertInfo->SubjectPublicKeyInfo, 0, nullptr);
}

bool samePublicKey(const Certificate& a, const Certificate& b) {
    const CertContext x = contextOf(a), y = contextOf(b);
    return x && y &&
           CertComparePublicKeyInfo(kEncoding, &x.get()->pCertInfo->SubjectPublicKeyInfo,
                                    &y.get()->pCertInfo->SubjectPublicKeyInfo);
}

} // namespace vantrim::signing
