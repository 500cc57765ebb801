/*
 * Reads the first line of a password or PIN file for signing.
 */
#include "signing/password_file.h"

#include <fstream>

#include "formats/error.h"

namespace vantrim::signing {

std::string readPasswordFile(const std::string& path, const std::string& setting) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // An empty file fails getline at its end and gives an empty line rather than an error.
    if (!in || (!std::getline(in, line) && !in.eof()))
        throw Error("cannot read the " + std::string(setting == "SIGN_PIN_FILE" ? "PIN" : "password") + " file " + path + " (" + setting + ")");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

} // namespace vantrim::signing
