/*
 * Signs packages with a certificate from the user's or the machine's Personal store, found by its
 * SHA-1 thumbprint. The constructor does every check before any signing: it opens the store
 * read-only, finds the certificate, reads its fields, gets its private key through either NCrypt
 * or an older CryptoAPI provider, and signs a probe. sign() hashes the content, builds the signed
 * attributes and hashes their DER bytes. The key signs that second digest, and signedData
 * assembles the result. keyUse_ picks the API path for each signature, and the older path may
 * later change both keyUse_ and providerHandle_.
 */
#include "signing/store_signer_win32.h"

#include <windows.h>
#include <wincrypt.h>
#include <ncrypt.h>

#include <algorithm>
#include <variant>

#include "formats/error.h"
#include "formats/memory_stream.h"
#include "formats/win32/system_error.h"
#include "signing/certificate_fields.h"
#include "signing/crypto_api_win32.h"
#include "signing/signed_data.h"

namespace vantrim::signing {
namespace {

using namespace crypto_api;

void freeNcryptKey(NCRYPT_KEY_HANDLE key) { NCryptFreeObject(key); }
using NcryptKey = UniqueResource<NCRYPT_KEY_HANDLE, freeNcryptKey>;

// Each pair of hex characters becomes one byte: "0aFF" gives {0x0A, 0xFF}. A trailing odd
// character is dropped, and an empty thumbprint gives no bytes, so no certificate matches it.
std::vector<std::uint8_t> thumbprintBytes(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string storeName(bool machine) { return machine ? "the machine's" : "the user's"; }

class StoreSigner final : public PackageSigner {
public:
    explicit StoreSigner(const SigningSettings& settings)
        : name_("SIGN_THUMBPRINT " + settings.thumbprint) {
        // OPEN_EXISTING keeps a missing store from being created. If the store cannot be opened,
        // store_ stays empty, the search below is skipped, and the "names no certificate" error
        // covers that case too.
        const DWORD location = settings.machineStore ? CERT_SYSTEM_STORE_LOCAL_MACHINE : CERT_SYSTEM_STORE_CURRENT_USER;
        store_ = Store(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                     location | CERT_STORE_OPEN_EXISTING_FLAG | CERT_STORE_READONLY_FLAG, L"MY"));
        std::vector<std::uint8_t> thumbprint = thumbprintBytes(settings.thumbprint);
        CRYPT_HASH_BLOB wanted{static_cast<DWORD>(thumbprint.size()), thumbprint.data()};
        if (store_)
            certificate_ = CertContext(
                CertFindCertificateInStore(store_.get(), kEncoding, 0, CERT_FIND_SHA1_HASH, &wanted, nullptr));
        if (!certificate_)
            throw Error(name_ + " names no certificate of " + storeName(settings.machineStore) +
                        " Personal certificate store" +
                        (settings.machineStore ? "" : " (one of the machine's is named with SIGN_STORE=machine)"));
        // The string alternative is the reason this certificate cannot sign. Only the key kind is
        // kept, and it chooses the padding and the ECDSA conversion below.
        const std::variant<CertificateFields, std::string> fields = certificateFields(der());
        if (const auto* fault = std::get_if<std::string>(&fields))
            throw Error("the certificate that " + name_ + " names cannot sign a package: " + *fault);
        kind_ = std::get<CertificateFields>(fields).key;

        HCRYPTPROV_OR_NCRYPT_KEY_HANDLE handle = 0;
        BOOL release = FALSE;
        // COMPARE_KEY_FLAG makes the system compare the certificate's public key with the stored
        // key, and it reports a mismatch as NTE_BAD_PUBLIC_KEY. ALLOW_NCRYPT_KEY_FLAG lets a key
        // storage key come back as an NCrypt handle, with keyUse_ set to CERT_NCRYPT_KEY_SPEC.
        if (!CryptAcquireCertificatePrivateKey(certificate_.get(),
                                               CRYPT_ACQUIRE_ALLOW_NCRYPT_KEY_FLAG | CRYPT_ACQUIRE_COMPARE_KEY_FLAG,
                                               nullptr, &handle, &keyUse_, &release)) {
            const DWORD error = GetLastError();
            throw Error(error == static_cast<DWORD>(NTE_BAD_PUBLIC_KEY)
                            ? "the certificate that " + name_ + " names is not the certificate of the key kept with it"
                            : "the certificate that " + name_ + " names has no private key that can be used here: " +
                                  win32::systemErrorText(error),
                        error);
        }
        // The wrappers take ownership only when release is TRUE. The raw handle is kept in both
        // cases, so a borrowed handle is used without being freed.
        if (keyUse_ == CERT_NCRYPT_KEY_SPEC) {
            if (release) ncrypt_ = NcryptKey(handle);
            ncryptHandle_ = handle;
        } else {
            if (release) provider_ = Provider(handle);
            providerHandle_ = handle;
        }
        // One signature of a probe, checked with the certificate's public key: a key that is
        // not the certificate's fails here rather than after the whole package was read.
        const std::vector<std::uint8_t> probe(32, 0x5A);
        // valueForCms turns an ECDSA value into the DER form that the check expects. A value of
        // the wrong size becomes empty, does not verify, and is refused with this same error.
        if (!signatureVerifies(certificate_.get(), probe, valueForCms(signDigest(probe))))
            throw Error("the certificate that " + name_ + " names is not the certificate of the key kept with it");
    }

    // The key signs the SHA-256 of the signed attributes, not the content's digest itself, because
    // the signature value covers the attributes. signedData takes the raw value because it accepts
    // ECDSA's side-by-side form.
    std::vector<std::uint8_t> sign(Stream& content, std::int64_t contentSize) override {
        const der::Bytes attributes = signedAttributes(contentDigest(content, contentSize));
        MemoryStream attributeStream{der::View(attributes)};
        const std::array<std::uint8_t, 32> digest = contentDigest(attributeStream, attributeStream.size());
        return signedData(der(), attributes, signDigest({digest.begin(), digest.end()}), name_);
    }

private:
    der::View der() const { return {certificate_.get()->pbCertEncoded, certificate_.get()->cbCertEncoded}; }

    // The value as a CMS signature holds it; signedData takes ECDSA's side by side as well.
    der::Bytes valueForCms(const std::vector<std::uint8_t>& value) const {
        if (kind_ == KeyKind::Rsa) return value;
        const std::size_t size = ecdsaCoordinateSize(kind_);
        // An ECDSA value must be exactly r then s, each one coordinate long. Any other length
        // gives an empty result.
        if (value.size() != 2 * size) return {};
        const der::Bytes r = der::unsignedInteger(der::View(value).first(size));
        const der::Bytes s = der::unsignedInteger(der::View(value).subspan(size));
        return der::encode(der::kSequence, {r, s});
    }

    // The key's signature of a SHA-256 digest: RSA's (PKCS #1 v1.5) most significant byte first,
    // ECDSA's two numbers side by side.
    std::vector<std::uint8_t> signDigest(std::vector<std::uint8_t> digest) {
        // Both NCryptSignHash calls use the same arguments. The first gets the size and the second
        // fills the buffer. RSA gets PKCS #1 v1.5 padding naming SHA-256, and ECDSA takes no
        // padding info or flags.
        if (keyUse_ == CERT_NCRYPT_KEY_SPEC) {
            BCRYPT_PKCS1_PADDING_INFO padding{BCRYPT_SHA256_ALGORITHM};
            void* paddingInfo = kind_ == KeyKind::Rsa ? &padding : nullptr;
            const DWORD flags = kind_ == KeyKind::Rsa ? BCRYPT_PAD_PKCS1 : 0;
            DWORD size = 0;
            SECURITY_STATUS status = NCryptSignHash(ncryptHandle_, paddingInfo, digest.data(), static_cast<DWORD>(digest.size()),
                                                    nullptr, 0, &size, flags);
            std::vector<std::uint8_t> value(size);
            if (status == 0)
                status = NCryptSignHash(ncryptHandle_, paddingInfo, digest.data(), static_cast<DWORD>(digest.size()),
                                        value.data(), size, &size, flags);
            if (status != 0) failed(static_cast<DWORD>(status));
            value.resize(size);
            return value;
        }
        // The key's kind as the certificate's key information names it, or else either kind
        // that its container holds (the information is not always right about it).
        DWORD error = 0;
        for (const DWORD use : {keyUse_, DWORD{AT_SIGNATURE}, DWORD{AT_KEYEXCHANGE}}) {
            if (use != AT_SIGNATURE && use != AT_KEYEXCHANGE) continue;
            const Hash hash = sha256Hash();
            DWORD size = 0;
            // HP_HASHVAL sets the finished 32-byte digest as the hash value, so no data is hashed
            // here.
            if (!CryptSetHashParam(hash.get(), HP_HASHVAL, digest.data(), 0)) failed(GetLastError());
            if (!CryptSignHashW(hash.get(), use, nullptr, 0, nullptr, &size)) {
                error = GetLastError();
                continue;
            }
            std::vector<std::uint8_t> value(size);
            if (!CryptSignHashW(hash.get(), use, nullptr, 0, value.data(), &size)) failed(GetLastError());
            value.resize(size);
            // The spec that worked is kept, so later signatures try it first.
            keyUse_ = use;
            // CryptoAPI gives the signature least significant byte first.
            std::reverse(value.begin(), value.end());
            return value;
        }
        failed(error);
    }

    // A SHA-256 hash object of the key's provider. An older provider that has no SHA-256 (the
    // base RSA provider, where many keys were imported) reaches the same key through the AES
    // provider, which shares its key containers.
    Hash sha256Hash() {
        HCRYPTHASH hash = 0;
        // CryptSignHash signs with the key of the provider that made the hash. So the fallback
        // opens the same container, found through the certificate's key provider info, in the AES
        // provider and keeps the machine-keyset flag.
        if (CryptCreateHash(providerHandle_, CALG_SHA_256, 0, 0, &hash)) return Hash(hash);
        if (!aes_) {
            DWORD size = 0;
            if (!CertGetCertificateContextProperty(certificate_.get(), CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size))
                failed(GetLastError());
            std::vector<std::uint8_t> bytes(size);
            if (!CertGetCertificateContextProperty(certificate_.get(), CERT_KEY_PROV_INFO_PROP_ID, bytes.data(), &size))
                failed(GetLastError());
            const auto* info = reinterpret_cast<const CRYPT_KEY_PROV_INFO*>(bytes.data());
            HCRYPTPROV aes = 0;
            if (!CryptAcquireContextW(&aes, info->pwszContainerName, MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES,
                                      info->dwFlags & CRYPT_MACHINE_KEYSET))
                failed(GetLastError());
            aes_ = Provider(aes);
            // From now on providerHandle_ points to aes_, so each later hash skips this fallback.
            providerHandle_ = aes;
        }
        if (!CryptCreateHash(providerHandle_, CALG_SHA_256, 0, 0, &hash)) failed(GetLastError());
        return Hash(hash);
    }

    [[noreturn]] void failed(DWORD error) const {
        throw Error("the key of the certificate that " + name_ + " names could not sign: " +
                        win32::systemErrorText(error),
                    error);
    }

    // This is the name of the setting, and every error text here includes it.
    std::string name_;
    Store store_;
    CertContext certificate_;
    KeyKind kind_ = KeyKind::Rsa;
    DWORD keyUse_ = 0;
    // These own their handles only when the system handed them over. aes_ is filled only when the
    // first provider could not make a SHA-256 hash.
    Provider provider_, aes_;
    NcryptKey ncrypt_;
    HCRYPTPROV providerHandle_ = 0;
    NCRYPT_KEY_HANDLE ncryptHandle_ = 0;
};

} // namespace

// Every failure of store, certificate or key is raised here during construction, before any
// content is read.
std::unique_ptr<PackageSigner> storeSigner(const SigningSettings& settings) {
    return std::make_unique<StoreSigner>(settings);
}

} // namespace vantrim::signing
