// The checking half of the signing interface over the system's CryptoAPI (crypt32), for
// SETUP.EXE and vtzpack.exe; the signing half, which only vtzpack.exe needs, is in
// package_signer_win32.cpp.
#include <windows.h>
#include <wincrypt.h>

#include <string_view>

#include "formats/error.h"
#include "formats/file_stream.h"
#include "formats/win32/system_error.h"
#include "signing/crypto_api_win32.h"
#include "signing/package_signing.h"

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

// Where the signature covers signed attributes rather than the content itself, the content's
// hash is in the message-digest attribute, which must be the hash of the bytes given. The
// signature's check covers the attributes; this covers the content (Wine's check, unlike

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


} // namespace crypto_api

namespace {

using namespace crypto_api;

void closeHandle(HANDLE handle) { CloseHandle(handle); }
void unmapView(const void* view) { UnmapViewOfFile(view); }
using Mapping = UniqueResource<HANDLE, closeHandle>;
using View = UniqueResource<const void*, unmapView>;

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

} // namespace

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
