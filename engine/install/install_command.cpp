#include "engine/install/install_command.h"

#include <exception>
#include <new>

#include "engine/backup/backup_run.h"
#include "engine/errors.h"
#include "engine/install/failure_text.h"
#include "engine/install/folder_refusal.h"
#include "engine/shell/file_system.h"
#include "engine/shell/folder_macros.h"
#include "engine/shell/folder_text.h"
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
constexpr const char* kNoDescription = "The installation stopped on a failure that carries no description.";
constexpr int kOldestSystem = 5;

// The text of the failure being handled, with its remedy.
std::string currentFailureText(FailedStep step) {
    try {
        throw;
    } catch (const Error& e) {
        return failureText(e.message(), e.systemCode(), step);
    } catch (const std::bad_alloc&) {
        return OutOfMemoryError().message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return kNoDescription;
    }
}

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
    FailedStep step = FailedStep::Install;
    try {
        const std::string packagePath = packageFolder + kPackageFileName;
        if (!fileExists(packagePath)) {
            host.notice(kPackageMissing);
            return;
        }
        // The box shows the folder as it is used: with backslashes, which the archive's name
        // and its records need as much as the install.
        const std::string typed = host.folderText();
        if (const std::string sound = withBackslashes(typed); sound != typed) host.setFolderText(sound);
        state.installFolder = expandFolderMacros(host.folderText());
        // A drive's root, a system folder or a text that names no folder is refused before
        // anything is backed up, made or written.
        if (refuseInstallFolder(state, host, state.installFolder)) return;
        state.installRunning = true;
        state.log.clear();
        bool passed = true;
        std::unique_ptr<CheckedPackage> checked;
        if (host.backupTicked() && folderExists(state.installFolder)) {
            // The backup replaces the previous archive: an install that the run would refuse
            // (its package, its paths, the room on any drive, the archive's included) is
            // refused before it, so that the earlier state can still be restored. The run's
            // first pass is that check, and the package stays held from there.
            checked = checkInstallReporting(packagePath, state, host, options, true);
            passed = checked != nullptr;
            if (passed) {
                step = FailedStep::Backup;
                backupRun(state, host, state.installFolder, *options.archiveSteps);
                step = FailedStep::Install;
            }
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
        // The install-running flag stays set on this path. The log viewer says what broke, and
        // what to do about it where there is something plain to do.
        state.log.push_back(" " + (kErrorPrefix + currentFailureText(step)));
        host.notice(kInstallFailed);
        host.showLog();
    }
}

} // namespace vantrim
