#pragma once
// A certificate kept in a file of its own, as certificate authorities hand them out and as a
// token's certificate is kept beside it: DER, or PEM (the first "CERTIFICATE" block).
#include <string>

#include "signing/der.h"

namespace vantrim::signing {

// The certificate's DER; a file that cannot be read or holds no certificate raises the one
// error type with a text that names the file and the setting.
der::Bytes readCertificateFile(const std::string& path, const std::string& setting);

} // namespace vantrim::signing
