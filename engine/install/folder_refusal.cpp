/*
 * Refuses an install or restore folder before anything changes, with a notice shown through the
 * host. Folders are checked in one order: their text form, then protection as checkFolder reports
 * it, then their place, and the first fault ends the check. A protected folder gets a notice
 * naming the folder, the reason and a suggested folder below it, while form and place faults are
 * also written to the log.
 */
#include "engine/install/folder_refusal.h"

#include <windows.h>

#include "engine/errors.h"
#include "engine/shell/folder_text.h"
#include "engine/shell/protected_folders.h"

namespace vantrim {
namespace {

constexpr const char* kInstallStart = "Vantrim cannot be installed in \"";
constexpr const char* kInstallMiddle = ", because it is ";
constexpr const char* kInstallEnd =
    ": Vantrim's files would lie loose among everything else in it, and restoring a backup would erase all of it. "
    "Please choose a folder of its own below it, for example \"";
constexpr const char* kRestoreStart = "The backup made for \"";
constexpr const char* kRestoreMiddle = " is not restored, because that is ";
constexpr const char* kRestoreEnd =
    ": restoring it would erase everything in it. Vantrim belongs in a folder of its own below it, for example \"";
constexpr const char* kSuggestionEnd = "\".";
constexpr const char* kUnsoundRestoreStart = "The backup made for \"";
constexpr const char* kUnsoundRestoreEnd = "\" cannot be restored. ";

// None has no reason text, but refuse returns before asking for it, so the empty string is never
// shown.
const char* reasonText(FolderProtection protection) {
    switch (protection) {
    case FolderProtection::DriveRoot: return "the root of a drive";
    case FolderProtection::SystemFolder: return "a system folder";
    case FolderProtection::HoldsSystemFolder: return "a folder that holds system folders";
    case FolderProtection::None: break;
    }
    return "";
}

// Builds the notice from the three text pieces, so install and restore share one layout; it
// returns false, with nothing shown, for an unprotected folder.
bool refuse(const InstallState& state, Host& host, const std::string& folder, const char* start, const char* middle,
            const char* end) {
    const FolderCheck check = checkFolder(folder);
    if (check.protection == FolderProtection::None) return false;
    // A folder that is another one under its name says which it really is.
    const bool sameFolder = CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, check.whole.c_str(), -1,
                                           check.real.c_str(), -1) == CSTR_EQUAL;
    // The real name is added in parentheses only when it differs from the whole path by more than
    // letter case, compared under the invariant locale.
    const std::string named =
        check.whole + "\"" + (sameFolder ? std::string() : " (which is \"" + check.real + "\")");
    host.notice(start + named + middle + reasonText(check.protection) + end +
                ownFolderBelow(check.whole, state.defaultFolder) + kSuggestionEnd);
    return true;
}

bool refuseUnsoundInstall(InstallState& state, Host& host, const std::string& fault) {
    // The log is emptied first, so the fault stands as its only line, after a leading space.
    state.log.clear();
    state.log.push_back(std::string(" ") + kErrorPrefix + fault);
    host.notice(fault);
    return true;
}

bool refuseUnsoundRestore(InstallState& state, Host& host, const std::string& folder, const std::string& fault) {
    const std::string text = kUnsoundRestoreStart + folder + kUnsoundRestoreEnd + fault;
    // Unlike the install's refusal, the restore's adds its line to the existing log, with no
    // leading space and without clearing it.
    state.log.push_back(kErrorPrefix + text);
    host.notice(text);
    return true;
}

} // namespace

// Each helper returns true once its notice is shown, so the first refusal ends the chain and later
// checks never run.
bool refuseInstallFolder(InstallState& state, Host& host, const std::string& folder) {
    if (const auto fault = folderFormFault(folder)) return refuseUnsoundInstall(state, host, *fault);
    if (refuseProtectedInstallFolder(state, host, folder)) return true;
    if (const auto fault = folderPlaceFault(folder)) return refuseUnsoundInstall(state, host, *fault);
    return false;
}

bool refuseRestoreFolder(InstallState& state, Host& host, const std::string& folder) {
    if (const auto fault = folderFormFault(folder)) return refuseUnsoundRestore(state, host, folder, *fault);
    if (refuseProtectedRestoreFolder(state, host, folder)) return true;
    if (const auto fault = folderPlaceFault(folder)) return refuseUnsoundRestore(state, host, folder, *fault);
    return false;
}

bool refuseProtectedInstallFolder(const InstallState& state, Host& host, const std::string& folder) {
    return refuse(state, host, folder, kInstallStart, kInstallMiddle, kInstallEnd);
}

bool refuseProtectedRestoreFolder(const InstallState& state, Host& host, const std::string& folder) {
    return refuse(state, host, folder, kRestoreStart, kRestoreMiddle, kRestoreEnd);
}

} // namespace vantrim
