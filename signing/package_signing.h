#pragma once
// The cryptography of signed packages, behind one small interface with one implementation per
// system: OpenSSL's libcrypto on Linux (package_signing_openssl.cpp), the system's CryptoAPI
// on Windows (package_signing_win32.cpp). Where the signature lies in a package is the format's
// business (formats/package_signature.h); whether an installer accepts a package is decided
// once, for SETUP.EXE and vtzpack alike, in package_acceptance.h.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/stream.h"

namespace vantrim::signing {

struct Certificate {
    std::vector<std::uint8_t> der;
    // Its common name, or its whole subject where it has none, as shownSignerName gives it.
    std::string subject;
};

// A signer's name as it is shown, from its UTF-8: without control characters (nor those that
// turn the direction of the text), and cut after 64 characters with "..." (a name is the
// certificate's to choose, and anyone can make a certificate).
std::string shownSignerName(std::string_view utf8);

// Where the vendor's signing key is, and its certificate. One of three:
// - a PKCS#12 file (`certificate`) with its key, and the file whose first line is its password
//   (`passwordFile`): for tests and older certificates;
// - a key on a token or HSM (the Linux vtzpack): its PKCS#11 URI (`pkcs11Uri`), the module that
//   reaches the token (`pkcs11Module`), the key's certificate as a file (`certificate`, PEM or
//   DER) and the file whose first line is the token's PIN (`pinFile`);
// - a certificate of the Windows certificate store (vtzpack.exe), chosen by its SHA-1
//   thumbprint (`thumbprint`), from the user's store or the machine's (`machineStore`), with
//   its key wherever Windows keeps it.
// Passwords and PINs are read from their files when they are needed and never shown.
struct SigningSettings {
    std::string certificate;
    std::string passwordFile;
    std::string pkcs11Uri, pkcs11Module, pinFile;
    std::string thumbprint;
    bool machineStore = false;

    // A PKCS#12 file and its password file.
    static SigningSettings pkcs12(std::string file, std::string passwordFile) {
        SigningSettings s;
        s.certificate = std::move(file);
        s.passwordFile = std::move(passwordFile);
        return s;
    }
    bool onToken() const { return !pkcs11Uri.empty(); }
    bool inStore() const { return !thumbprint.empty(); }
};

// A signing key, opened: a key that cannot be reached or used (an unreadable file, a wrong
// password or PIN, a module or token that is not there, a URI or thumbprint that names no key,
// a certificate whose key is not that key) fails when it is opened, before any work, with one
// line that names the setting to look at and never the password or PIN.
class PackageSigner {
public:
    virtual ~PackageSigner() = default;
    // A detached CMS SignedData in DER over the first contentSize bytes of the stream, read
    // once from its start in pieces, SHA-256, the signer's certificate included.
    virtual std::vector<std::uint8_t> sign(Stream& content, std::int64_t contentSize) = 0;
};

std::unique_ptr<PackageSigner> openSigner(const SigningSettings& settings);

// Opens the key and signs at once.
std::vector<std::uint8_t> signDetached(Stream& content, std::int64_t contentSize, const SigningSettings& settings);

// The SHA-256 of the first contentSize bytes of the stream, read once from its start in pieces.
std::array<std::uint8_t, 32> contentDigest(Stream& content, std::int64_t contentSize);

// The signer of a detached signature over the first contentSize bytes of the stream, read once
// from its start in pieces; nothing when the signature does not verify over them (it is no
// signature, names no signer of its own, or the bytes differ from those that were signed).
std::optional<Certificate> verifiedSigner(Stream& content, std::int64_t contentSize,
                                          std::span<const std::uint8_t> signature);

// The certificate that signed a program (its Authenticode signature); nothing when it carries
// none. The signature's validity is the system's to check when the program starts.
std::optional<Certificate> programSigner(const std::string& path);
// The signer's certificate in an Authenticode signature as a program's file carries it
// (pe_certificate.h), read earlier; the path names the program in the error for a signature
// that names none.
Certificate authenticodeSigner(std::span<const std::uint8_t> pkcs7, const std::string& path);

// Whether two certificates certify the same public key.
bool samePublicKey(const Certificate& a, const Certificate& b);

// Whether the certificate's own signature verifies with the issuer's public key (a
// self-signed certificate's, with its own).
bool certifiedBy(const Certificate& certificate, const Certificate& issuer);

} // namespace vantrim::signing
