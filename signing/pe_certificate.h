#pragma once
// The Authenticode signature of a Windows program, as its file carries it: the PKCS#7
// SignedData in the first entry of the certificate table that the optional header's security
// directory names. Read here on every system, so that a program whose signature cannot be read
// is told from one that carries none.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/stream.h"

namespace vantrim::signing {

// Nothing when the program has no certificate table; a file that is no program, or whose
// table runs past its end, raises the one error type.
std::optional<std::vector<std::uint8_t>> authenticodeSignature(const std::string& path);
// The same from a program's file that the caller holds open; the path names it in errors.
std::optional<std::vector<std::uint8_t>> authenticodeSignature(Stream& file, const std::string& path);

} // namespace vantrim::signing
