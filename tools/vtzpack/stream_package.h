#pragma once
// Writes a package without holding it: each file is read in pieces and compressed into the
// cabinet stream, which goes to the output as it comes, so that the memory taken stays the
// same whatever the product's size.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/package.h"
#include "formats/stream.h"
#include "tools/vtzpack/build_package.h"
#include "tools/vtzpack/progress_meter.h"

namespace vantrim::vtzpack {

// zlib's tightest (the package default), or Zopfli (--smallest): far slower, a few per cent
// smaller. Either way the cabinet has a sync point every MiB.
enum class Compression { Default, Smallest };

// The package of the scanned product, streamed. A file that is not as the scan found it
// (another size, gone) fails the build. Progress is told after each piece read.
void streamPackage(const SourceProduct& product, Stream& destination, Compression compression,
                   const Progress& progress = {});

// The same package from one held whole in memory, compressed on one thread: the same bytes as
// streamPackage at the same compression.
void writeWholePackage(const Package& package, Stream& destination, Compression compression);

struct BuiltPackage {
    std::uint64_t entries = 0, removalStrings = 0;
    std::int64_t bytes = 0;
    std::uint64_t throughLinks = 0;      // entries whose file was reached by a link
    std::vector<std::string> warnings;   // the scan's, UTF-8, one line each
};

// The manifest's product scanned and checked, then the package written beside the output
// path and moved over it when whole: a failed build leaves no file of its own and whatever was
// at the output path as it was. `finish` sees the whole package written beside the output
// path before it is moved there (the signing appends its signature there).
BuiltPackage buildPackageFile(const Manifest& manifest, const std::string& outputPath, Compression compression,
                              const Progress& progress = {},
                              const std::function<void(const std::string& writtenPath)>& finish = {},
                              const BuildOptions& options = {});

} // namespace vantrim::vtzpack
