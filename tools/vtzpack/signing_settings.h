#pragma once
// The vendor's signing settings for `vtzpack build`, from its options or the environment
// (SIGN_CERT, SIGN_PASSWORD_FILE, as `make dist` takes them).
#include <optional>
#include <string>

#include "signing/package_signing.h"

namespace vantrim::vtzpack {

// The variable's text; empty when it is not set.
std::string getenvText(const char* name);

// Nothing when neither is given (the package is built unsigned); one without the other is an
// error that names the missing one.
std::optional<signing::SigningSettings> signingSettings(const std::string& certificate, const std::string& passwordFile);

} // namespace vantrim::vtzpack
