// The signing interface over the system's CryptoAPI (crypt32), for SETUP.EXE and vtzpack.exe.
#include <windows.h>
#include <wincrypt.h>
#include <ncrypt.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

#include "base/unique_resource.h"
#include "formats/error.h"
#include "formats/file_stream.h"
#include "formats/win32/system_error.h"
#include "signing/package_signing.h"
#include "signing/password_file.h"

namespace vantrim::signing {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

void closeStore(HCERTSTORE store) { CertCloseStore(store, 0); }
void closeHandle(HANDLE handle) { CloseHandle(handle); }
void unmapView(const void* view) { UnmapViewOfFile(view); }
using Mapping = UniqueResource<HANDLE, closeHandle>;
using View = UniqueResource<const void*, unmapView>;
void closeMessage(HCRYPTMSG message) { CryptMsgClose(message); }
void freeCertificate(PCCERT_CONTEXT cert) { CertFreeCertificateContext(cert); }
using Store = UniqueResource<HCERTSTORE, closeStore>;
using Message = UniqueResource<HCRYPTMSG, closeMessage>;
using CertContext = UniqueResource<PCCERT_CONTEXT, freeCertificate>;

Certificate certificateOf(PCCERT_CONTEXT cert) {
    Certificate out;
    out.der.assign(cert->pbCertEncoded, cert->pbCertEncoded + cert->cbCertEncoded);
    // In UTF-8, as OpenSSL gives it, whatever the system's code page.
    wchar_t name[256] = {};
    CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 256);
    char utf8[768] = {};
    WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, nullptr, nullptr);
    out.subject = utf8;
    return out;
}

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

std::vector<std::uint8_t> messageParam(HCRYPTMSG message, DWORD param) {
    DWORD size = 0;
    if (!CryptMsgGetParam(message, param, 0, nullptr, &size)) return {};
    std::vector<std::uint8_t> bytes(size);
    if (!CryptMsgGetParam(message, param, 0, bytes.data(), &size)) return {};
    bytes.resize(size);
    return bytes;
}

// Where the signature covers signed attributes rather than the content itself, the content's
// hash is in the message-digest attribute, which must be the hash of the bytes given. The
// signature's check covers the attributes; this covers the content (Wine's check, unlike
// Windows', does not compare the two).
bool digestAttributeHolds(HCRYPTMSG message) {
    // No signed attributes (Windows says so with an error, Wine with an empty answer): the
    // signature covers the content's hash itself.
    DWORD size = 0;
    if (!CryptMsgGetParam(message, CMSG_SIGNER_AUTH_ATTR_PARAM, 0, nullptr, &size))
        return GetLastError() == static_cast<DWORD>(CRYPT_E_ATTRIBUTES_MISSING);
    if (size == 0) return true;
    const std::vector<std::uint8_t> attributes = messageParam(message, CMSG_SIGNER_AUTH_ATTR_PARAM);
    if (attributes.size() < sizeof(CRYPT_ATTRIBUTES)) return false;
    const auto* list = reinterpret_cast<const CRYPT_ATTRIBUTES*>(attributes.data());
    if (list->cAttr == 0) return true;
    const std::vector<std::uint8_t> computed = messageParam(message, CMSG_COMPUTED_HASH_PARAM);
    int digests = 0;
    bool holds = false;
    for (DWORD i = 0; i < list->cAttr; ++i) {
        const CRYPT_ATTRIBUTE& a = list->rgAttr[i];
        if (std::string_view(a.pszObjId) != szOID_RSA_messageDigest) continue;
        ++digests;
        if (a.cValue != 1) return false;
        size = 0;
        if (!CryptDecodeObject(kEncoding, X509_OCTET_STRING, a.rgValue[0].pbData, a.rgValue[0].cbData, 0, nullptr, &size))
            return false;
        std::vector<std::uint8_t> decoded(size);
        if (!CryptDecodeObject(kEncoding, X509_OCTET_STRING, a.rgValue[0].pbData, a.rgValue[0].cbData, 0, decoded.data(),
                               &size))
            return false;
        const auto* digest = reinterpret_cast<const CRYPT_DATA_BLOB*>(decoded.data());
        holds = !computed.empty() &&
                std::vector<std::uint8_t>(digest->pbData, digest->pbData + digest->cbData) == computed;
    }
    return digests == 1 && holds;
}

void releaseProvider(HCRYPTPROV provider) { CryptReleaseContext(provider, 0); }
using Provider = UniqueResource<HCRYPTPROV, releaseProvider>;

// The signer's private key in a provider that hashes with SHA-256: the system's base RSA
// provider, where the key of a PKCS#12 file lands, has none, so the key moves to the AES
// provider for this signing only. A key of the newer key storage (CNG) signs as it is.
struct SigningKey {
    Provider owned;
    HCRYPTPROV_OR_NCRYPT_KEY_HANDLE handle = 0;
    DWORD spec = 0;
    BOOL freeHandle = FALSE;
    ~SigningKey() {
        if (freeHandle && spec == CERT_NCRYPT_KEY_SPEC) NCryptFreeObject(handle);
    }
};

void signingKey(PCCERT_CONTEXT signer, SigningKey& out) {
    HCRYPTPROV_OR_NCRYPT_KEY_HANDLE imported = 0;
    DWORD spec = 0;
    BOOL release = FALSE;
    if (!CryptAcquireCertificatePrivateKey(signer, 0, nullptr, &imported, &spec, &release)) return;
    if (spec == CERT_NCRYPT_KEY_SPEC) {
        out.handle = imported;
        out.spec = spec;
        out.freeHandle = release;
        return;
    }
    const Provider importedProvider(release ? imported : 0);
    // The key's kind as the certificate names it, or else either kind that the provider holds.
    for (const DWORD kind : {spec, DWORD{AT_KEYEXCHANGE}, DWORD{AT_SIGNATURE}}) {
        HCRYPTKEY key = 0;
        if (!CryptGetUserKey(imported, kind, &key)) continue;
        const ScopeExit destroyKey([&] { CryptDestroyKey(key); });
        DWORD size = 0;
        if (!CryptExportKey(key, 0, PRIVATEKEYBLOB, 0, nullptr, &size)) return;
        std::vector<BYTE> keyBlob(size);
        const ScopeExit wipe([&] { SecureZeroMemory(keyBlob.data(), keyBlob.size()); });
        if (!CryptExportKey(key, 0, PRIVATEKEYBLOB, 0, keyBlob.data(), &size)) return;
        HCRYPTPROV aes = 0;
        if (!CryptAcquireContextW(&aes, nullptr, MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return;
        out.owned = Provider(aes);
        HCRYPTKEY moved = 0;
        if (!CryptImportKey(aes, keyBlob.data(), size, 0, 0, &moved)) return;
        CryptDestroyKey(moved);
        out.handle = aes;
        out.spec = kind;
        return;
    }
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

} // namespace

std::vector<std::uint8_t> signDetached(std::span<const std::uint8_t> content, const SigningSettings& settings) {
    std::ifstream file(settings.certificate, std::ios::binary);
    if (!file) throw Error("cannot read the certificate " + settings.certificate + " (SIGN_CERT)");
    std::vector<BYTE> pfx((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string utf8 = readPasswordFile(settings.passwordFile);
    const WidePassword password(utf8);
    SecureZeroMemory(utf8.data(), utf8.size());

    CRYPT_DATA_BLOB blob{static_cast<DWORD>(pfx.size()), pfx.data()};
    const Store store(PFXImportCertStore(&blob, password.text.c_str(), CRYPT_EXPORTABLE));
    // The certificate whose private key came with it.
    CertContext signer;
    for (PCCERT_CONTEXT c = nullptr; store && (c = CertEnumCertificatesInStore(store.get(), c));) {
        DWORD size = 0;
        if (CertGetCertificateContextProperty(c, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size)) {
            signer = CertContext(CertDuplicateCertificateContext(c));
            CertFreeCertificateContext(c);
            break;
        }
    }
    if (!signer)
        throw Error("the certificate " + settings.certificate + " could not be opened with the password in " +
                    settings.passwordFile + " (wrong password, or not a PKCS#12 file with a private key)");

    const ScopeExit forgetKey([&] { forgetImportedKey(signer.get()); });
    SigningKey key;
    signingKey(signer.get(), key);

    CMSG_SIGNER_ENCODE_INFO signerInfo{};
    signerInfo.cbSize = sizeof signerInfo;
    signerInfo.pCertInfo = signer.get()->pCertInfo;
    signerInfo.hCryptProv = key.handle;
    signerInfo.dwKeySpec = key.spec;
    signerInfo.HashAlgorithm.pszObjId = const_cast<char*>(szOID_NIST_sha256);
    CERT_BLOB included{signer.get()->cbCertEncoded, signer.get()->pbCertEncoded};
    CMSG_SIGNED_ENCODE_INFO info{};
    info.cbSize = sizeof info;
    info.cSigners = 1;
    info.rgSigners = &signerInfo;
    info.cCertEncoded = 1;
    info.rgCertEncoded = &included;
    std::vector<std::uint8_t> signature;
    if (key.handle) {
        const Message message(CryptMsgOpenToEncode(kEncoding, CMSG_DETACHED_FLAG, CMSG_SIGNED, &info, nullptr, nullptr));
        if (message && CryptMsgUpdate(message.get(), content.data(), static_cast<DWORD>(content.size()), TRUE))
            signature = messageParam(message.get(), CMSG_CONTENT_PARAM);
    }
    if (signature.empty()) {
        const DWORD error = GetLastError();
        throw Error("the package could not be signed with the certificate " + settings.certificate + ": " +
                        win32::systemErrorText(error),
                    error);
    }
    return signature;
}

std::optional<Certificate> verifiedSigner(Stream& content, std::int64_t contentSize,
                                          std::span<const std::uint8_t> signature) {
    const Message message(CryptMsgOpenToDecode(kEncoding, CMSG_DETACHED_FLAG, 0, 0, nullptr, nullptr));
    if (!message ||
        !CryptMsgUpdate(message.get(), signature.data(), static_cast<DWORD>(signature.size()), TRUE))
        return std::nullopt;
    // The detached content goes to the message in one update, read from a view of the file: a
    // package of hundreds of megabytes is read once, through the system's file cache, and never
    // copied onto the heap. (Windows takes the content in several updates too; Wine refuses
    // any but the final one, so one update serves both.)
    content.seek(0);
    std::span<const std::uint8_t> bytes = content.readable();
    Mapping mapping;
    View view;
    std::vector<std::uint8_t> copy;
    auto* file = dynamic_cast<FileStream*>(&content);
    if (static_cast<std::int64_t>(bytes.size()) < contentSize && !file) {
        // A stream in memory already (the package tool's own, just signed).
        copy.resize(static_cast<std::size_t>(contentSize));
        content.readExact(copy.data(), copy.size());
        bytes = copy;
    } else if (static_cast<std::int64_t>(bytes.size()) < contentSize) {
        mapping = Mapping(CreateFileMappingA(reinterpret_cast<HANDLE>(file->nativeHandle()), nullptr, PAGE_READONLY, 0,
                                             0, nullptr));
        if (mapping) view = View(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(contentSize)));
        if (!view) {
            const DWORD error = GetLastError();
            throw Error("Cannot read the package to check its signature. " + win32::systemErrorText(error), error);
        }
        bytes = {static_cast<const std::uint8_t*>(view.get()), static_cast<std::size_t>(contentSize)};
    }
    if (contentSize > 0xFFFFFFFF ||
        !CryptMsgUpdate(message.get(), bytes.data(), static_cast<DWORD>(contentSize), TRUE))
        return std::nullopt;
    const CertContext signer = signerOf(message.get());
    if (!signer || !CryptMsgControl(message.get(), 0, CMSG_CTRL_VERIFY_SIGNATURE, signer.get()->pCertInfo) ||
        !digestAttributeHolds(message.get()))
        return std::nullopt;
    return certificateOf(signer.get());
}

std::optional<Certificate> programSigner(const std::string& path) {
    const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), n);
    HCERTSTORE rawStore = nullptr;
    HCRYPTMSG rawMessage = nullptr;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, wide.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr, &rawStore, &rawMessage,
                          nullptr))
        return std::nullopt;   // no embedded signature
    const Store store(rawStore);
    const Message message(rawMessage);
    const CertContext signer = signerOf(message.get());
    if (!signer) throw Error(path + " carries an Authenticode signature that names no signer's certificate");
    return certificateOf(signer.get());
}

bool samePublicKey(const Certificate& a, const Certificate& b) {
    const CertContext x = contextOf(a), y = contextOf(b);
    return x && y &&
           CertComparePublicKeyInfo(kEncoding, &x.get()->pCertInfo->SubjectPublicKeyInfo,
                                    &y.get()->pCertInfo->SubjectPublicKeyInfo);
}

} // namespace vantrim::signing
