#pragma once
// Taking files out of a package or a backup archive into a folder, for support staff, without
// installing or restoring. The whole archive is read and every name is checked before anything
// is written; each file gets its stamp as its modification time.
#include <functional>
#include <string>
#include <vector>

#include "tools/vtzpack/progress_meter.h"

namespace vantrim::vtzpack {

struct ExtractOptions {
    std::string folder;                  // the output folder, in the system's encoding
    std::vector<std::string> patterns;   // Windows-1252; none selects everything
    bool force = false;                  // replace existing files
    Progress progress;                   // told while the archive is read and while files are written
};

// Called with one line for each file written: its path, and a note when its stamp is no valid
// date (the file then keeps the time of writing).
using WrittenLine = std::function<void(const std::string&)>;

// Every selected entry at its folder\name below the output folder.
void extractPackage(const std::string& packagePath, const ExtractOptions& options, const WrittenLine& written);
// Every selected record at its name below the archive's folder field, below the output folder.
void extractBackup(const std::string& archivePath, const ExtractOptions& options, const WrittenLine& written);

} // namespace vantrim::vtzpack
