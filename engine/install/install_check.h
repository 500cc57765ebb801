#pragma once
// The one check before an install changes anything on any disk, the backup and its archive
// included: a package, a folder or a disk that the install cannot go through with is refused
// while every disk is still as it was.
#include <memory>
#include <string>
#include <vector>

#include "engine/host.h"
#include "engine/install/cabinet_pass.h"
#include "engine/install/install_options.h"

namespace vantrim {

// In this order: opens and holds the package (letting window messages run); with a signed
// installer, refuses a package without a signature or with a damaged trailer, and starts the
// signature's check (package_signature_check.h); runs beforeDecoding, decodes the cabinet and
// walks all of it with every path checked against the path rules (cabinet_pass.h), meanwhile
// the signature is checked; refuses a package that its publisher did not sign, whatever the
// pass found; then refuses a path that the install would write and the system
// cannot hold (write_plan.h); then the room on each drive that the install writes to:
// the install folder's, crediting what the removal list deletes and what the entries replace
// in place, and with a backup, the drive of its archive, counted at the most that the archive
// can take. The first failure raises its error; nothing has been deleted or written then.
// Raises the install's refusal when a file that it would change is this SETUP.EXE or its
// package, or cannot be had for its change (another program holds it), naming the file and,
// where Windows can say, the program.
void requireFilesFree(const std::vector<FileChange>& changes, const std::string& packagePath);

std::unique_ptr<CheckedPackage> checkInstall(const std::string& packagePath, const std::string& installFolder,
                                             const std::string& archivePath, Host& host,
                                             const InstallOptions& options, bool withBackup,
                                             const std::function<void()>& beforeDecoding);

} // namespace vantrim
