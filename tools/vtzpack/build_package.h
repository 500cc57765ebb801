#pragma once
// Makes a package from a manifest: every file below the source folder becomes an entry, in a
// stable order (by entry folder, then by file name, comparing the Windows-1252 bytes), with
// its last-write time in local time as its stamp.
#include "formats/package.h"
#include "tools/vtzpack/manifest.h"

namespace vantrim::vtzpack {

Package buildPackage(const Manifest& manifest);

} // namespace vantrim::vtzpack
