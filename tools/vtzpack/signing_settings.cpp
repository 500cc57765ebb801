/*
 * Maps the signing options onto SigningOptions fields through a table of member pointers, so that
 * parsing and the list of option names come from one place. It then turns the gathered settings
 * into SigningSettings for a single kind of key. The kinds are checked in order: a thumbprint
 * first, then a PKCS#11 URI, then a certificate file with its password file. A setting that
 * belongs to another kind, or one that lacks its partner, is an error that names it.
 */
#include "tools/vtzpack/signing_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "formats/error.h"

namespace vantrim::vtzpack {
namespace {

// Pairs an option's name with the SigningOptions member that it sets.
struct Option {
    const char* name;
    std::string SigningOptions::*field;
};

const Option kOptions[] = {
    {"--sign-cert", &SigningOptions::certificate},       {"--sign-password-file", &SigningOptions::passwordFile},
    {"--sign-pkcs11-uri", &SigningOptions::pkcs11Uri},   {"--sign-pkcs11-module", &SigningOptions::pkcs11Module},
    {"--sign-pin-file", &SigningOptions::pinFile},       {"--sign-thumbprint", &SigningOptions::thumbprint},
    {"--sign-store", &SigningOptions::store},
};

// The thumbprint's 40 hexadecimal digits, as Windows shows them (in pairs or in one run, in
// either case); blanks and colons between them are dropped.
std::string thumbprintDigits(const std::string& text) {
    std::string digits;
    // Each character that is not a hexadecimal digit becomes '?', so it still counts and the check
    // below rejects it: "ab:cd" gives ABCD, "ab-cd" gives AB?CD.
    for (const char c : text) {
        if (c == ' ' || c == ':') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) digits += '?';
        else digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Exactly 40 digits are needed: 20 colon-separated pairs pass, but 39 digits or a stray letter
    // fail.
    if (digits.size() != 40 || digits.find('?') != std::string::npos)
        throw Error("SIGN_THUMBPRINT is no SHA-1 thumbprint: give the certificate's 40 hexadecimal digits, as its "
                    "Details tab shows them");
    return digits;
}

} // namespace

// getenv's null for an unset variable becomes empty, so an empty variable and an unset one look
// alike.
std::string getenvText(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Built once from the table, so the names stay in step with what takeSigningOption accepts.
const std::vector<const char*> kSigningOptionNames = [] {
    std::vector<const char*> names;
    for (const Option& o : kOptions) names.push_back(o.name);
    return names;
}();

bool takeSigningOption(const std::vector<std::string>& args, std::size_t& i, SigningOptions& options) {
    // An option given as the last argument has no value and is not taken, so the caller reports it
    // as unexpected.
    if (i + 1 >= args.size()) return false;
    for (const Option& o : kOptions) {
        if (args[i] != o.name) continue;
        // Writes through the member pointer: a repeated option overwrites the earlier value, and
        // either one overrides the variable read at construction.
        options.*o.field = args[++i];
        return true;
    }
    return false;
}

std::optional<signing::SigningSettings> signingSettings(const SigningOptions& o) {
    signing::SigningSettings s;
    // A thumbprint excludes a certificate or a URI; only the store may go with it, and an empty
    // store means the user store.
    if (!o.thumbprint.empty()) {
        if (!o.certificate.empty() || !o.pkcs11Uri.empty())
            throw Error(std::string(!o.certificate.empty() ? "SIGN_CERT" : "SIGN_PKCS11_URI") +
                        " and SIGN_THUMBPRINT are both set: sign with one key");
        if (!o.store.empty() && o.store != "user" && o.store != "machine")
            throw Error("SIGN_STORE is \"" + o.store + "\": it is user (the default) or machine");
        s.thumbprint = thumbprintDigits(o.thumbprint);
        s.machineStore = o.store == "machine";
        return s;
    }
    // There is no thumbprint past this point, so a store would name nothing.
    if (!o.store.empty()) throw Error("SIGN_STORE is set without SIGN_THUMBPRINT: name the certificate by its thumbprint");
    if (!o.pkcs11Uri.empty()) {
        // With a URI, the certificate is optional and is passed on as given; a password file is
        // refused, since a token takes a PIN file.
        if (!o.passwordFile.empty())
            throw Error("SIGN_PASSWORD_FILE is set with SIGN_PKCS11_URI: a token's PIN goes in the file that "
                        "SIGN_PIN_FILE names");
        s.pkcs11Uri = o.pkcs11Uri;
        s.pkcs11Module = o.pkcs11Module;
        s.certificate = o.certificate;
        s.pinFile = o.pinFile;
        return s;
    }
    if (!o.pkcs11Module.empty() || !o.pinFile.empty())
        throw Error(std::string(!o.pkcs11Module.empty() ? "SIGN_PKCS11_MODULE" : "SIGN_PIN_FILE") +
                    " is set without SIGN_PKCS11_URI: name the token's key by its PKCS#11 URI");
    // Neither file given means there is no key and the package stays unsigned; one file without
    // the other is an error.
    if (o.certificate.empty() && o.passwordFile.empty()) return std::nullopt;
    if (o.passwordFile.empty())
        throw Error("SIGN_PASSWORD_FILE is not set: name the file that holds the certificate's password");
    if (o.certificate.empty()) throw Error("SIGN_CERT is not set: name the certificate file (.pfx) to sign with");
    s.certificate = o.certificate;
    s.passwordFile = o.passwordFile;
    return s;
}

} // namespace vantrim::vtzpack
