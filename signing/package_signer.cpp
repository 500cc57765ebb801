/*
 * Opens the signer from the settings and signs with it in one call; the signer is released when
 * the call returns.
 */
#include "signing/package_signing.h"

namespace vantrim::signing {

std::vector<std::uint8_t> signDetached(Stream& content, std::int64_t contentSize, const SigningSettings& settings) {
    return openSigner(settings)->sign(content, contentSize);
}

} // namespace vantrim::signing
