#pragma once
// The vendor's signing settings for `vtzpack build` and `vtzpack sign`, from their options or
// the environment (SIGN_CERT, SIGN_PASSWORD_FILE, ... as `make dist` takes them).
#include <optional>
#include <string>
#include <vector>

#include "signing/package_signing.h"

namespace vantrim::vtzpack {

// The variable's text; empty when it is not set.
std::string getenvText(const char* name);

// Each setting as given: an option overrides its variable.
struct SigningOptions {
    std::string certificate = getenvText("SIGN_CERT");
    std::string passwordFile = getenvText("SIGN_PASSWORD_FILE");
    std::string pkcs11Uri = getenvText("SIGN_PKCS11_URI");
    std::string pkcs11Module = getenvText("SIGN_PKCS11_MODULE");
    std::string pinFile = getenvText("SIGN_PIN_FILE");
    std::string thumbprint = getenvText("SIGN_THUMBPRINT");
    std::string store = getenvText("SIGN_STORE");
};

// The signing options' names, each of which takes a value.
extern const std::vector<const char*> kSigningOptionNames;

// Takes the signing option at args[i] and its value, moving i past them; false when args[i]
// is none (or has no value).
bool takeSigningOption(const std::vector<std::string>& args, std::size_t& i, SigningOptions& options);

// Nothing when no key is given (the package is built unsigned). A setting that is missing,
// given with another key's or malformed is an error that names it.
std::optional<signing::SigningSettings> signingSettings(const SigningOptions& options);

} // namespace vantrim::vtzpack
