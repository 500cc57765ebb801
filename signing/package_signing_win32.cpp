// The signing interface over the system's CryptoAPI (crypt32), for SETUP.EXE and vtzpack.exe.
#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "base/unique_resource.h"
#include "formats/error.h"
#include "formats/win32/system_error.h"
#include "signing/package_signing.h"
#include "signing/password_file.h"

namespace vantrim::signing {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr std::size_t kPiece = 1 << 20;   // the bytes hashed at a time

void closeStore(HCERTSTORE store) { CertCloseStore(store, 0); }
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
    const Store store(PFXImportCertStore(&blob, password.text.c_str(), 0));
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

    CRYPT_SIGN_MESSAGE_PARA para{};
    para.cbSize = sizeof para;
    para.dwMsgEncodingType = kEncoding;
    para.pSigningCert = signer.get();
    para.HashAlgorithm.pszObjId = const_cast<char*>(szOID_NIST_sha256);
    PCCERT_CONTEXT included[] = {signer.get()};
    para.cMsgCert = 1;
    para.rgpMsgCert = included;
    const BYTE* pieces[] = {content.data()};
    DWORD sizes[] = {static_cast<DWORD>(content.size())};
    DWORD size = 0;
    std::vector<std::uint8_t> signature;
    if (CryptSignMessage(&para, TRUE, 1, pieces, sizes, nullptr, &size)) {
        signature.resize(size);
        if (!CryptSignMessage(&para, TRUE, 1, pieces, sizes, signature.data(), &size)) signature.clear();
        signature.resize(size);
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
    // The detached content follows the message, in pieces, so that no package is held whole.
    content.seek(0);
    std::vector<std::uint8_t> piece(kPiece);
    for (std::int64_t left = contentSize;;) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(left, piece.size()));
        if (want > 0) content.readExact(piece.data(), want);
        left -= static_cast<std::int64_t>(want);
        if (!CryptMsgUpdate(message.get(), piece.data(), static_cast<DWORD>(want), left == 0)) return std::nullopt;
        if (left == 0) break;
    }
    const CertContext signer = signerOf(message.get());
    if (!signer || !CryptMsgControl(message.get(), 0, CMSG_CTRL_VERIFY_SIGNATURE, signer.get()->pCertInfo))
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
