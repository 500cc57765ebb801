// Puts a PKCS#12 file's certificate into the user's Personal certificate store with its key,
// not exportable, as a vendor's certificate is kept there, and prints its SHA-1 thumbprint;
// the tests of signing from the store start from it.
//   import_to_store PFX PASSWORD_FILE
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: import_to_store PFX PASSWORD_FILE\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::vector<BYTE> pfx((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::ifstream passwordFile(argv[2], std::ios::binary);
    std::string password;
    std::getline(passwordFile, password);
    const std::wstring wide(password.begin(), password.end());
    CRYPT_DATA_BLOB blob{static_cast<DWORD>(pfx.size()), pfx.data()};
    HCERTSTORE imported = PFXImportCertStore(&blob, wide.c_str(), CRYPT_USER_KEYSET);
    HCERTSTORE personal = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"MY");
    if (!imported || !personal) {
        std::fprintf(stderr, "import_to_store: cannot open %s or the user's store (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    for (PCCERT_CONTEXT c = nullptr; (c = CertEnumCertificatesInStore(imported, c));) {
        DWORD size = 0;
        if (!CertGetCertificateContextProperty(c, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size)) continue;
        BYTE hash[20];
        DWORD hashSize = sizeof hash;
        if (!CertAddCertificateContextToStore(personal, c, CERT_STORE_ADD_REPLACE_EXISTING, nullptr) ||
            !CertGetCertificateContextProperty(c, CERT_SHA1_HASH_PROP_ID, hash, &hashSize)) {
            std::fprintf(stderr, "import_to_store: cannot add the certificate (error %lu)\n", GetLastError());
            return 1;
        }
        for (DWORD i = 0; i < hashSize; ++i) std::printf("%02X", hash[i]);
        std::printf("\n");
        CertFreeCertificateContext(c);
        CertCloseStore(personal, 0);
        CertCloseStore(imported, 0);
        return 0;
    }
    std::fprintf(stderr, "import_to_store: %s holds no certificate with its key\n", argv[1]);
    return 1;
}
