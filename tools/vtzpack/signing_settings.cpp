#include "tools/vtzpack/signing_settings.h"

#include <cstdlib>

#include "formats/error.h"

namespace vantrim::vtzpack {

std::string getenvText(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::optional<signing::SigningSettings> signingSettings(const std::string& certificate, const std::string& passwordFile) {
    if (certificate.empty() && passwordFile.empty()) return std::nullopt;
    if (passwordFile.empty())
        throw Error("SIGN_PASSWORD_FILE is not set: name the file that holds the certificate's password");
    if (certificate.empty()) throw Error("SIGN_CERT is not set: name the certificate file (.pfx) to sign with");
    return signing::SigningSettings{certificate, passwordFile};
}

} // namespace vantrim::vtzpack
