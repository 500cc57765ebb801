// The signing half of the signing interface over the system's CryptoAPI (crypt32), for
// vtzpack.exe; apart from the checking half so that SETUP.EXE, which only checks, links none of
// it.
#include <windows.h>
#include <wincrypt.h>
#include <ncrypt.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "base/unique_resource.h"
#include "formats/error.h"
#include "formats/win32/system_error.h"
#include "signing/crypto_api_win32.h"
#include "signing/package_signing.h"
#include "signing/password_file.h"
#include "signing/store_signer_win32.h"

namespace vantrim::signing {
namespace {

using namespace crypto_api;


// The signer's private key in a provider that hashes with SHA-256: the system's base RSA
// provider, where the key of a PKCS#12 file lands, has none, so the key moves to the AES
// provider for this signing only. A key of the newer key storage (CNG) signs as it is.
struct SigningKey {
    Provider owned;
    HCRYPTPROV_OR_NCRYPT_KEY_HANDLE handle = 0;
    DWORD keySpec = 0;
    BOOL freeHandle = FALSE;
    ~SigningKey() {
        if (freeHandle && keySpec == CERT_NCRYPT_KEY_SPEC) NCryptFreeObject(handle);
    }
};

void signingKey(PCCERT_CONTEXT signer, SigningKey& out) {
    HCRYPTPROV_OR_NCRYPT_KEY_HANDLE imported = 0;
    DWORD keySpec = 0;
    BOOL release = FALSE;
    if (!CryptAcquireCertificatePrivateKey(signer, 0, nullptr, &imported, &keySpec, &release)) return;
    if (keySpec == CERT_NCRYPT_KEY_SPEC) {
        out.handle = imported;
        out.keySpec = keySpec;
        out.freeHandle = release;
        return;
    }
    const Provider importedProvider(release ? imported : 0);
    // The key's kind as the certificate names it, or else either kind that the provider holds;
    // only the key whose public half is the certificate's (a key container can hold a key of
    // each kind, one of them left from another import).
    for (const DWORD kind : {keySpec, DWORD{AT_KEYEXCHANGE}, DWORD{AT_SIGNATURE}}) {
        HCRYPTKEY key = 0;
        if (!CryptGetUserKey(imported, kind, &key)) continue;
        const ScopeExit destroyKey([&] { CryptDestroyKey(key); });
        DWORD size = 0;
        if (!CryptExportKey(key, 0, PRIVATEKEYBLOB, 0, nullptr, &size)) continue;
        std::vector<BYTE> keyBlob(size);
        const ScopeExit wipe([&] { SecureZeroMemory(keyBlob.data(), keyBlob.size()); });
        if (!CryptExportKey(key, 0, PRIVATEKEYBLOB, 0, keyBlob.data(), &size)) continue;
        HCRYPTPROV aes = 0;
        if (!CryptAcquireContextW(&aes, nullptr, MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return;
        Provider candidate(aes);
        HCRYPTKEY moved = 0;
        if (!CryptImportKey(aes, keyBlob.data(), size, 0, 0, &moved)) continue;
        CryptDestroyKey(moved);
        DWORD infoSize = 0;
        if (!CryptExportPublicKeyInfo(aes, kind, kEncoding, nullptr, &infoSize)) continue;
        std::vector<BYTE> info(infoSize);
        if (!CryptExportPublicKeyInfo(aes, kind, kEncoding, reinterpret_cast<PCERT_PUBLIC_KEY_INFO>(info.data()),
                                      &infoSize) ||
            !CertComparePublicKeyInfo(kEncoding, reinterpret_cast<PCERT_PUBLIC_KEY_INFO>(info.data()),
                                      &signer->pCertInfo->SubjectPublicKeyInfo))
            continue;
        out.owned = std::move(candidate);
        out.handle = aes;
        out.keySpec = kind;
        return;
    }
}


// Whether the private key, as the system imported it, makes a signature that the certificate's
// public key verifies: a key that was imported damaged would sign the whole package for nothing
// and then fail the check that follows, without saying why. (Under Wine, the PKCS#12 import
// leaves a key unfinished when one of its CRT numbers is a byte shorter than half the modulus,
// about one RSA key in 85.) A key of the newer key storage is left to that check.
bool signsAsItsCertificateVerifies(const SigningKey& key, PCCERT_CONTEXT signer) {
    if (key.keySpec == CERT_NCRYPT_KEY_SPEC) return true;
    const auto provider = static_cast<HCRYPTPROV>(key.handle);
    static constexpr BYTE kProbe[] = "a probe of the signing key";
    HCRYPTHASH rawHash = 0;
    if (!CryptCreateHash(provider, CALG_SHA_256, 0, 0, &rawHash)) return false;
    const Hash hash(rawHash);
    if (!CryptHashData(hash.get(), kProbe, sizeof kProbe, 0)) return false;
    DWORD size = 0;
    if (!CryptSignHashW(hash.get(), key.keySpec, nullptr, 0, nullptr, &size)) return false;
    std::vector<BYTE> signature(size);
    if (!CryptSignHashW(hash.get(), key.keySpec, nullptr, 0, signature.data(), &size)) return false;
    HCRYPTKEY rawPublic = 0;
    if (!CryptImportPublicKeyInfo(provider, kEncoding, &signer->pCertInfo->SubjectPublicKeyInfo, &rawPublic))
        return false;
    const Key publicKey(rawPublic);
    return CryptVerifySignatureW(hash.get(), signature.data(), size, publicKey.get(), nullptr, 0) != FALSE;
}

// The import keeps the key in the user's key store; it goes once the package is signed.
void forgetImportedKey(PCCERT_CONTEXT signer) {
    DWORD size = 0;
    if (!CertGetCertificateContextProperty(signer, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size)) return;
    std::vector<std::uint8_t> bytes(size);
    if (!CertGetCertificateContextProperty(signer, CERT_KEY_PROV_INFO_PROP_ID, bytes.data(), &size)) return;
    const auto* info = reinterpret_cast<const CRYPT_KEY_PROV_INFO*>(bytes.data());
    if (info->dwProvType == 0) return;   // the newer key storage
    HCRYPTPROV provider = 0;
    CryptAcquireContextW(&provider, info->pwszContainerName, info->pwszProvName, info->dwProvType,
                         CRYPT_DELETEKEYSET | (info->dwFlags & CRYPT_MACHINE_KEYSET));
}

// The password as the system takes it, wiped when it is no longer needed.
struct WidePassword {
    std::wstring text;
    explicit WidePassword(const std::string& utf8) {
        const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        text.resize(static_cast<std::size_t>(n));
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    }
    ~WidePassword() { SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t)); }
};

// A PKCS#12 file's certificate and key, imported into the user's key store when it is opened
// and forgotten there again when it is done.
class Pkcs12Signer final : public PackageSigner {
public:
    explicit Pkcs12Signer(const SigningSettings& settings) : name_(settings.certificate) {
        std::ifstream file(settings.certificate, std::ios::binary);
        if (!file) throw Error("cannot read the certificate " + settings.certificate + " (SIGN_CERT)");
        std::vector<BYTE> pfx((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::string utf8 = readPasswordFile(settings.passwordFile);
        const WidePassword password(utf8);
        SecureZeroMemory(utf8.data(), utf8.size());

        CRYPT_DATA_BLOB blob{static_cast<DWORD>(pfx.size()), pfx.data()};
        store_ = Store(PFXImportCertStore(&blob, password.text.c_str(), CRYPT_EXPORTABLE));
        // The certificate whose private key came with it.
        for (PCCERT_CONTEXT c = nullptr; store_ && (c = CertEnumCertificatesInStore(store_.get(), c));) {
            DWORD size = 0;
            if (CertGetCertificateContextProperty(c, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size)) {
                signer_ = CertContext(CertDuplicateCertificateContext(c));
                CertFreeCertificateContext(c);
                break;
            }
        }
        if (!signer_)
            throw Error("the certificate " + settings.certificate + " could not be opened with the password in " +
                        settings.passwordFile + " (wrong password, or not a PKCS#12 file with a private key)");
        key_.emplace();
        signingKey(signer_.get(), *key_);
        if (key_->handle && !signsAsItsCertificateVerifies(*key_, signer_.get())) {
            release();
            throw Error("the certificate " + settings.certificate +
                        " cannot sign here: its private key, as the system imported it, makes signatures that its "
                        "public key does not verify (under Wine, a key with a CRT number a byte shorter than half its "
                        "modulus is imported so: sign with the Linux vtzpack)");
        }
    }
    ~Pkcs12Signer() override { release(); }

    std::vector<std::uint8_t> sign(Stream& content, std::int64_t contentSize) override {
        CMSG_SIGNER_ENCODE_INFO signerInfo{};
        signerInfo.cbSize = sizeof signerInfo;
        signerInfo.pCertInfo = signer_.get()->pCertInfo;
        signerInfo.hCryptProv = key_->handle;
        signerInfo.dwKeySpec = key_->keySpec;
        signerInfo.HashAlgorithm.pszObjId = const_cast<char*>(szOID_NIST_sha256);
        CERT_BLOB included{signer_.get()->cbCertEncoded, signer_.get()->pbCertEncoded};
        CMSG_SIGNED_ENCODE_INFO info{};
        info.cbSize = sizeof info;
        info.cSigners = 1;
        info.rgSigners = &signerInfo;
        info.cCertEncoded = 1;
        info.rgCertEncoded = &included;
        std::vector<std::uint8_t> signature;
        if (key_->handle) {
            const Message message(CryptMsgOpenToEncode(kEncoding, CMSG_DETACHED_FLAG, CMSG_SIGNED, &info, nullptr, nullptr));
            // The content goes to the message a piece at a time, the last update marked final.
            if (message && eachPiece(content, contentSize, [&](const std::uint8_t* piece, DWORD n, bool last) {
                    return CryptMsgUpdate(message.get(), piece, n, last) != FALSE;
                }))
                signature = messageParam(message.get(), CMSG_CONTENT_PARAM);
        }
        if (signature.empty()) {
            const DWORD error = GetLastError();
            throw Error("the package could not be signed with the certificate " + name_ + ": " +
                            win32::systemErrorText(error),
                        error);
        }
        return signature;
    }

private:
    // The key's handles are released before the imported key is forgotten.
    void release() {
        if (!signer_) return;
        key_.reset();
        forgetImportedKey(signer_.get());
        signer_ = {};
    }

    std::string name_;
    Store store_;
    CertContext signer_;
    std::optional<SigningKey> key_;
};

} // namespace

std::unique_ptr<PackageSigner> openSigner(const SigningSettings& settings) {
    if (settings.onToken())
        throw Error("SIGN_PKCS11_URI names a key on a token, which the Linux vtzpack reaches: on Windows, the token's "
                    "certificate is in the certificate store, so name it by SIGN_THUMBPRINT");
    if (settings.inStore()) return storeSigner(settings);
    return std::make_unique<Pkcs12Signer>(settings);
}

} // namespace vantrim::signing
