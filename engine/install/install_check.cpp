#include "engine/install/install_check.h"

#include <windows.h>

#include "engine/backup/archive_room.h"
#include "engine/install/package_signature_check.h"
#include "engine/install/write_plan.h"
#include "engine/shell/folder_part.h"
#include "engine/shell/own_signature.h"
#include "engine/shell/sizes.h"
#include "formats/error.h"
#include "formats/win32/system_error.h"

namespace vantrim {
namespace {

std::string folded(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A file that the install would change and cannot have stops it before anything changes,
// rather than half-way with new files beside old ones.
// The path made whole, for comparing two spellings of one file.
std::string wholePath(const std::string& path) {
    char whole[MAX_PATH + 1] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof whole, whole, nullptr);
    return folded(length > 0 && length < sizeof whole ? std::string(whole, length) : path);
}

// The program that runs the install, or its package, among the files that it would change:
// the install would stop on its own files, or leave the person without the installer.
void requireOwnFilesUntouched(const std::vector<FileChange>& changes, const std::string& packagePath) {
    const std::string own[] = {wholePath(runningProgramPath()), wholePath(packagePath)};
    for (const FileChange& change : changes) {
        const std::string path = wholePath(change.path);
        if (path != own[0] && path != own[1]) continue;
        throw Error("The install must change \"" + change.path + "\", which is this SETUP.EXE or its package. Nothing "
                    "has been changed. Please copy SETUP.EXE and SetupData.vtz to another folder, start SETUP.EXE from "
                    "there and press Install again.");
    }
}

} // namespace

void requireFilesFree(const std::vector<FileChange>& changes, const std::string& packagePath) {
    requireOwnFilesUntouched(changes, packagePath);
    const std::optional<FileInUse> held = firstFileInUse(changes);
    if (!held) return;
    if (!held->heldByAnother())
        throw Error("The install must change the file \"" + held->path + "\", and it cannot: " +
                    win32::systemErrorText(held->error) + ". Nothing has been changed.");
    std::string text = inUseText(*held, "the install must change it. Nothing has been changed. ") +
                       closeProgramText(*held) + " and press Install again.";
    text[0] = 'T';
    throw Error(text);
}

std::unique_ptr<CheckedPackage> checkInstall(const std::string& packagePath, const std::string& installFolder,
                                             const std::string& archivePath, Host& host,
                                             const InstallOptions& options, bool withBackup,
                                             const std::function<void()>& beforeDecoding) {
    auto checked = std::make_unique<CheckedPackage>(packagePath, host, options.packageReader);
    // The package is held from here to the install's end, so the bytes whose signature passes
    // are the bytes installed.
    PackageSignatureCheck signature(checked->package, options.installerSigner(), host);
    beforeDecoding();
    checked->volume = options.volumeSpace(installFolder);
    WritePlan plan(installFolder, checked->volume ? checked->volume->clusterSize : 1);
    try {
        checked->cabinet =
            checkCabinet(*checked->package.cabinet(), host, [&](const EntryHeader& entry) { plan.add(entry); });
    } catch (const Error&) {
        // A package changed after signing is told as such, not by what its cabinet then fails on.
        signature.require();
        throw;
    }
    // Every byte counted: the signed bytes end where the cabinet does.
    signature.require(checked->package.cabinetStart() + checked->cabinet.compressedSize);
    requireShortPaths(plan);
    requireKindsInPlace(plan);
    checked->changes = plan.changedFiles(checked->cabinet.removal);
    requireFilesFree(checked->changes, packagePath);
    if (checked->volume) checked->need = plan.bytes(checked->cabinet.removal);

    // The new archive is written beside the old one, which it replaces only once complete.
    std::optional<VolumeSpace> archiveVolume;
    std::optional<std::uint64_t> archiveSize;
    if (withBackup) {
        archiveVolume = options.volumeSpace(folderPart(archivePath));
        if (archiveVolume) archiveSize = backupArchiveSizeAtMost(installFolder, [&] { host.pumpMessages(); });
    }
    if (archiveVolume && archiveSize) {
        const std::uint64_t archiveNeed = inClusters(*archiveSize, archiveVolume->clusterSize);
        if (checked->volume && folded(checked->volume->root) == folded(archiveVolume->root)) {
            requireRoomWithArchive(*archiveVolume, checked->need, archiveNeed);
            return checked;
        }
        requireRoomForArchive(*archiveVolume, archiveNeed);
    }
    if (checked->volume) requireRoom(*checked->volume, checked->need);
    return checked;
}

} // namespace vantrim
