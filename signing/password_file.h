#pragma once
// The certificate's password: the first line of its file, without the line's end.
#include <string>

namespace vantrim::signing {

// Fails with a text that names the file, never its content.
std::string readPasswordFile(const std::string& path);

} // namespace vantrim::signing
