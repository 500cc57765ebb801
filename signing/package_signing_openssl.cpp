// The signing interface over OpenSSL's libcrypto, for the Linux vtzpack.
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>

#include "formats/error.h"
#include "signing/package_signing.h"
#include "signing/password_file.h"
#include "signing/openssl_owners.h"
#include "signing/pe_certificate.h"
#include "signing/token_key_openssl.h"

namespace vantrim::signing {
namespace {


// Gives the certificate's DER encoding and its shown name. Failures in naming fall back to the
// whole subject rather than throwing; only a failed encoding throws.
Certificate certificateOf(X509* cert) {
    Certificate out;
    unsigned char* der = nullptr;
    // With a null output pointer, i2d_X509 allocates the buffer, which is freed once it has been
    // copied.
    const int size = i2d_X509(cert, &der);
    if (size <= 0) throw Error("cannot encode a certificate");
    out.der.assign(der, der + size);
    OPENSSL_free(der);
    // The common name in UTF-8 whatever string type holds it, or else the whole subject.
    const X509_NAME* name = X509_get_subject_name(cert);
    // The first common name, if any; -1 starts the search at the first entry.
    const int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    unsigned char* common = nullptr;
    // A negative length, either because there is no common name or because the conversion failed,
    // chooses the one-line subject instead.
    const int length = at < 0 ? -1 : ASN1_STRING_to_UTF8(&common, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
    if (length >= 0) {
        out.subject = shownSignerName(std::string_view(reinterpret_cast<const char*>(common), static_cast<std::size_t>(length)));
        OPENSSL_free(common);
    } else {
        // With no buffer given, X509_NAME_oneline allocates the line; a null result is shown as an
        // empty name.
        char* line = X509_NAME_oneline(name, nullptr, 0);
        out.subject = shownSignerName(line ? line : "");
        OPENSSL_free(line);
    }
    // Errors from a failed conversion are cleared so that they do not surface in a later libcrypto
    // call.
    ERR_clear_error();
    return out;
}

// Null for DER that does not parse; each caller checks for it.
X509Ptr x509Of(const Certificate& certificate) {
    const unsigned char* p = certificate.der.data();
    return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(certificate.der.size())));
}

// A read-only BIO over the first bytes of a stream, so that the digest reads it in pieces. A
// read that fails ends the BIO's data and keeps its error, never thrown through libcrypto's
// frames: the caller raises it once libcrypto has returned.
struct StreamSource {
    Stream* stream;
    // The bytes still to be read; for example, when contentSize is 1000, the BIO ends after
    // exactly 1000 bytes even if the stream is longer.
    std::int64_t left;
    std::exception_ptr failure = nullptr;

    void raiseFailure() const {
        if (failure) std::rethrow_exception(failure);
    }
};

// The read is clamped to what is left: with size 4096 and 100 bytes left, it asks for 100. A
// result of 0 ends the data, and -1 reports a kept failure.
int readStream(BIO* bio, char* buffer, int size) {
    auto* source = static_cast<StreamSource*>(BIO_get_data(bio));
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(size, source->left));
    if (want == 0 || source->failure) return 0;
    try {
        const std::size_t got = source->stream->read(buffer, want);
        // A stream may return fewer bytes than asked for; only what was read counts against left.
        source->left -= static_cast<std::int64_t>(got);
        return static_cast<int>(got);
    } catch (...) {
        source->failure = std::current_exception();
        return -1;
    }
}

long controlStream(BIO* bio, int command, long, void*) {
    auto* source = static_cast<StreamSource*>(BIO_get_data(bio));
    // End of data means every byte up to contentSize has been read; flush succeeds, and other
    // commands are unsupported.
    if (command == BIO_CTRL_EOF) return source->left == 0;
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

BioPtr streamBio(StreamSource& source) {
    // The method is built once and shared by every BIO made here.
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "vantrim stream");
        BIO_meth_set_read(m, readStream);
        BIO_meth_set_ctrl(m, controlStream);
        BIO_meth_set_create(m, [](BIO* b) { BIO_set_init(b, 1); return 1; });
        return m;
    }();
    BioPtr bio(BIO_new(method));
    if (!bio) throw Error("cannot read the package for its signature");
    // The BIO points at the caller's source, so the source must outlive it; both callers declare
    // the source before the BIO, which therefore goes first.
    BIO_set_data(bio.get(), &source);
    return bio;
}

} // namespace

namespace {


KeyPair pkcs12Pair(const SigningSettings& settings) {
    std::ifstream file(settings.certificate, std::ios::binary);
    if (!file) throw Error("cannot read the certificate " + settings.certificate + " (SIGN_CERT)");
    const std::vector<unsigned char> pfx((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The password from the first line of the password file.
    const Password password{readPasswordFile(settings.passwordFile)};

    const unsigned char* p = pfx.data();
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(pfx.size())));
    EVP_PKEY* rawKey = nullptr;
    X509* rawCert = nullptr;
    STACK_OF(X509)* rawChain = nullptr;
    // A file that does not parse and a wrong password both end in the same error below.
    const bool opened = p12 && PKCS12_parse(p12.get(), password.text.c_str(), &rawKey, &rawCert, &rawChain) == 1;
    KeyPair pair{nullptr, X509Ptr(rawCert), KeyPtr(rawKey), settings.certificate};
    CertStackPtr chain(rawChain);
    // Errors from a failed parse are cleared before the one-line error is thrown.
    ERR_clear_error();
    if (!opened || !pair.key || !pair.certificate)
        throw Error("the certificate " + settings.certificate + " could not be opened with the password in " +
                    settings.passwordFile + " (wrong password, or not a PKCS#12 file with a private key)");
    return pair;
}

class CmsSigner final : public PackageSigner {
public:
    explicit CmsSigner(KeyPair pair) : pair_(std::move(pair)) {}

    std::vector<std::uint8_t> sign(Stream& content, std::int64_t contentSize) override {
        content.seek(0);
        StreamSource source{&content, contentSize};
        BioPtr data = streamBio(source);
        // The content is not embedded, is read without text translation, and has no S/MIME
        // capabilities. CMS_PARTIAL lets the signer be added before CMS_final reads the data.
        constexpr unsigned kFlags = CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP | CMS_PARTIAL;
        // The signer's certificate only: the installer checks it against its own, and a chain
        // would be bytes that nothing checks.
        CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, kFlags));
        const bool signedOk = cms && CMS_add1_signer(cms.get(), pair_.certificate.get(), pair_.key.get(), EVP_sha256(), kFlags) &&
                              CMS_final(cms.get(), data.get(), nullptr, kFlags) == 1 && source.left == 0;
        unsigned char* der = nullptr;
        const int size = signedOk ? i2d_CMS_ContentInfo(cms.get(), &der) : 0;
        ERR_clear_error();
        // A stream error is thrown in preference to the generic message below.
        source.raiseFailure();
        if (size <= 0) throw Error("the package could not be signed with the certificate " + pair_.name);
        std::vector<std::uint8_t> signature(der, der + size);
        OPENSSL_free(der);
        return signature;
    }

private:
    KeyPair pair_;
};

} // namespace

std::unique_ptr<PackageSigner> openSigner(const SigningSettings& settings) {
    if (settings.inStore())
        throw Error("SIGN_THUMBPRINT names a certificate of the Windows certificate store, which only vtzpack.exe "
                    "reaches: on Linux, sign with a token (SIGN_PKCS11_URI) or a PKCS#12 file (SIGN_CERT)");
    return std::make_unique<CmsSigner>(settings.onToken() ? tokenPair(settings) : pkcs12Pair(settings));
}

std::array<std::uint8_t, 32> contentDigest(Stream& content, std::int64_t contentSize) {
    using DigestPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;
    const DigestPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw Error("cannot compute the package's SHA-256");
    // Reads in 1 MiB pieces; for example, 2.5 MiB is read as 1 MiB, 1 MiB and 0.5 MiB.
    std::vector<std::uint8_t> piece(1 << 20);
    content.seek(0);
    for (std::int64_t left = contentSize; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(piece.size())));
        // readExact, unlike the BIO's read, needs every byte of the piece.
        content.readExact(piece.data(), n);
        EVP_DigestUpdate(context.get(), piece.data(), n);
        left -= static_cast<std::int64_t>(n);
    }
    std::array<std::uint8_t, 32> digest{};
    EVP_DigestFinal_ex(context.get(), digest.data(), nullptr);
    return digest;
}

std::optional<Certificate> verifiedSigner(Stream& content, std::int64_t contentSize,
                                          std::span<const std::uint8_t> signature) {
    const unsigned char* p = signature.data();
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(signature.size())));
    // Refuses bytes after the DER, a signature that embeds its content, and any count of signers
    // other than one.
    if (!cms || p != signature.data() + signature.size() || !CMS_is_detached(cms.get()) ||
        sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms.get())) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    content.seek(0);
    StreamSource source{&content, contentSize};
    BioPtr data = streamBio(source);
    // Whom to trust is not the signature's to say: the caller compares the signer with the
    // installer's own.
    const bool verified = CMS_verify(cms.get(), nullptr, nullptr, data.get(), nullptr,
                                     CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) == 1 && source.left == 0;
    ERR_clear_error();
    source.raiseFailure();
    if (!verified) return std::nullopt;
    SignerStackPtr signers(CMS_get0_signers(cms.get()));
    // Exactly one signer is named, and its certificate is what the caller compares.
    if (!signers || sk_X509_num(signers.get()) != 1) return std::nullopt;
    return certificateOf(sk_X509_value(signers.get(), 0));
}

std::optional<Certificate> programSigner(const std::string& path) {
    const std::optional<std::vector<std::uint8_t>> pkcs7 = authenticodeSignature(path);
    // A program without an Authenticode signature has no signer; a signature that names none
    // throws in authenticodeSigner.
    if (!pkcs7) return std::nullopt;
    return authenticodeSigner(*pkcs7, path);
}

Certificate authenticodeSigner(std::span<const std::uint8_t> pkcs7, const std::string& path) {
    const unsigned char* p = pkcs7.data();
    Pkcs7Ptr p7(d2i_PKCS7(nullptr, &p, static_cast<long>(pkcs7.size())));
    std::optional<Certificate> signer;
    if (p7 && PKCS7_type_is_signed(p7.get())) {
        SignerStackPtr signers(PKCS7_get0_signers(p7.get(), nullptr, 0));
        if (signers && sk_X509_num(signers.get()) == 1) signer = certificateOf(sk_X509_value(signers.get(), 0));
    }
    ERR_clear_error();
    // Throws rather than returning nothing, since a signature is present but gives no single
    // signer.
    if (!signer) throw Error(path + " carries an Authenticode signature that names no signer's certificate");
    return *signer;
}

bool certifiedBy(const Certificate& certificate, const Certificate& issuer) {
    const X509Ptr subject = x509Of(certificate), by = x509Of(issuer);
    // False when either DER does not parse, or when the signature does not verify with the
    // issuer's key.
    const bool verified = subject && by && X509_verify(subject.get(), X509_get0_pubkey(by.get())) == 1;
    ERR_clear_error();
    return verified;
}

bool samePublicKey(const Certificate& a, const Certificate& b) {
    const X509Ptr x = x509Of(a), y = x509Of(b);
    ERR_clear_error();
    // EVP_PKEY_eq returns 1 only for equal keys; 0 and negative results both count as different.
    return x && y && EVP_PKEY_eq(X509_get0_pubkey(x.get()), X509_get0_pubkey(y.get())) == 1;
}

} // namespace vantrim::signing
