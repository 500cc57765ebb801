#pragma once
// Owners of libcrypto's objects for the OpenSSL half of the signing library, and what its
// pieces share: a certificate with its private key.
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace vantrim::signing {

template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, Deleter<PKCS12_free>>;
using Pkcs7Ptr = std::unique_ptr<PKCS7, Deleter<PKCS7_free>>;
inline void freeCertificates(STACK_OF(X509)* s) { sk_X509_pop_free(s, X509_free); }
inline void freeStack(STACK_OF(X509)* s) { sk_X509_free(s); }   // the certificates belong to the message
using CertStackPtr = std::unique_ptr<STACK_OF(X509), Deleter<freeCertificates>>;
using SignerStackPtr = std::unique_ptr<STACK_OF(X509), Deleter<freeStack>>;

// The password's bytes are wiped when it is no longer needed.
struct Password {
    std::string text;
    ~Password() { OPENSSL_cleanse(text.data(), text.size()); }
};

// A certificate and its private key, from wherever the settings say they are. Whatever the key
// needs kept alive (a token's engine) is kept with it, and ends after it.
struct KeyPair {
    std::shared_ptr<void> keeper;
    X509Ptr certificate;
    KeyPtr key;
    std::string name;   // the certificate's file, as errors name it
};

} // namespace vantrim::signing
