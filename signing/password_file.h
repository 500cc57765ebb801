#pragma once
#include <string>

namespace vantrim::signing {

// The first line of a file that holds a password or a PIN, without its line end; a file that
// cannot be read raises the one error type naming it and the setting that named it.
std::string readPasswordFile(const std::string& path, const std::string& setting = "SIGN_PASSWORD_FILE");

} // namespace vantrim::signing
