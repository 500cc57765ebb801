#pragma once
// Puts a PKCS#12 file's certificate into the user's Personal certificate store with its key, not
// exportable, as a vendor's certificate is kept there: for the tests of signing from the store.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vantrim::signing::testing {

// The certificate's SHA-1 thumbprint in hexadecimal digits; empty when it could not be put there.
inline std::string importToUserStore(const std::string& pfxPath, const std::string& passwordPath) {
    std::ifstream file(pfxPath, std::ios::binary);
    std::vector<BYTE> pfx((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::ifstream passwordFile(passwordPath, std::ios::binary);
    std::string password;
    std::getline(passwordFile, password);
    const std::wstring wide(password.begin(), password.end());
    CRYPT_DATA_BLOB blob{static_cast<DWORD>(pfx.size()), pfx.data()};
    HCERTSTORE imported = PFXImportCertStore(&blob, wide.c_str(), CRYPT_USER_KEYSET);
    HCERTSTORE personal = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"MY");
    std::string thumbprint;
    for (PCCERT_CONTEXT c = nullptr; imported && personal && (c = CertEnumCertificatesInStore(imported, c));) {
        DWORD size = 0;
        if (!CertGetCertificateContextProperty(c, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size)) continue;
        BYTE hash[20];
        DWORD hashSize = sizeof hash;
        if (CertAddCertificateContextToStore(personal, c, CERT_STORE_ADD_REPLACE_EXISTING, nullptr) &&
            CertGetCertificateContextProperty(c, CERT_SHA1_HASH_PROP_ID, hash, &hashSize))
            for (DWORD i = 0; i < hashSize; ++i) {
                char digits[3];
                std::snprintf(digits, sizeof digits, "%02X", hash[i]);
                thumbprint += digits;
            }
        CertFreeCertificateContext(c);
        break;
    }
    // The system store keeps what was added once it is closed.
    if (personal) CertCloseStore(personal, 0);
    if (imported) CertCloseStore(imported, 0);
    return thumbprint;
}

} // namespace vantrim::signing::testing
