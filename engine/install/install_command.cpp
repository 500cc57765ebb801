#include "engine/install/install_command.h"

#include "engine/backup/backup_run.h"
#include "engine/install/folder_refusal.h"
#include "engine/shell/file_system.h"
#include "engine/shell/folder_macros.h"
#include "engine/shell/os_version.h"
#include "formats/archive_name.h"
#include "formats/package.h"

namespace vantrim {
namespace {

constexpr const char* kSystemTooOld =
    "The operating system on this machine is not supported by Vantrim. Please upgrade.";
constexpr const char* kPackageMissing =
    "SetupData.vtz not found. It must be present in the same directory as SETUP.EXE. Cannot continue.";
constexpr const char* kInstalled =
    "Installation completed successfully!\n\n\rDo you wish to view the log generated during installation?";
constexpr const char* kInstallFailed = "Installation FAILED. Unknown problem occured.";
constexpr int kOldestSystem = 5;

} // namespace

std::string refreshArchivePath(Host& host) {
    const std::string path = archivePathFor(host.folderText());
    host.showRestoreButton(fileExists(path));
    return path;
}

void installCommand(InstallState& state, Host& host, const std::string& packageFolder, const InstallOptions& options) {
    const OperationGuard guard(state);
    if (!guard) return;   // a second press while an operation runs does nothing

    if (osMajorVersion() < kOldestSystem) {
        host.notice(kSystemTooOld);
        return;
    }
    try {
        const std::string packagePath = packageFolder + kPackageFileName;
        if (!fileExists(packagePath)) {
            host.notice(kPackageMissing);
            return;
        }
        state.installFolder = expandFolderMacros(host.folderText());
        // A drive's root or a system folder is refused before anything is backed up or written.
        if (refuseProtectedInstallFolder(state, host, state.installFolder)) return;
        state.installRunning = true;
        state.log.clear();
        bool passed = true;
        std::unique_ptr<CheckedPackage> checked;
        if (host.backupTicked() && folderExists(state.installFolder)) {
            // The backup replaces the previous archive: a package that the run would refuse
            // is refused before it, so that the earlier state can still be restored. The run's
            // first pass is that check, and the package stays held from there.
            checked = checkPackage(packagePath, state, host, options);
            passed = checked != nullptr;
            if (passed) backupRun(state, host, state.installFolder);
        }
        if (passed) {
            state.log.clear();
            passed = installRun(packagePath, state, host, options, checked.get());
        }
        if (passed) {
            state.installRunning = false;
            host.resetRunningLabelColour();
            if (host.question(kInstalled) == kResultYes) host.showLog();
            refreshArchivePath(host);
        } else {
            host.notice(kInstallFailed);
            host.showLog();
        }
        state.installRunning = false;
        host.resetRunningLabelColour();
    } catch (...) {
        // The install-running flag stays set on this path.
        host.notice(kInstallFailed);
        host.showLog();
    }
}

} // namespace vantrim
