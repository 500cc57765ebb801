#pragma once
// Signing a package file: with a key that vtzpack reaches (a PKCS#12 file, a token, the Windows
// certificate store), or in two steps with a signing service (`vtzpack sign`).
#include <string>
#include <vector>

#include "signing/package_signing.h"

namespace vantrim::vtzpack {

// Signs the package written at `path`: the signature over all its bytes, read in pieces, goes
// after them, and is checked as an installer checks it. Returns the signer's name.
std::string signPackageFile(const std::string& path, signing::PackageSigner& signer);

// `vtzpack sign PACKAGE ...`, its arguments after the command's name; the exit status.
int signCommand(const std::vector<std::string>& args);

} // namespace vantrim::vtzpack
