#include "engine/install/install_check.h"

#include "engine/backup/archive_room.h"
#include "engine/install/package_signature_check.h"
#include "engine/install/write_plan.h"
#include "engine/shell/folder_part.h"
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
void requireFilesFree(const WritePlan& plan, const std::vector<std::string>& removal) {
    const std::optional<FileInUse> held = firstFileInUse(plan.changedFiles(removal));
    if (!held) return;
    if (!held->heldByAnother())
        throw Error("The install must change the file \"" + held->path + "\", and it cannot: " +
                    win32::systemErrorText(held->error) + ". Nothing has been changed.");
    const std::string program = held->program.empty() ? "another program" : held->program;
    const std::string closing = held->program.empty() ? "that program" : held->program;
    throw Error("The file \"" + held->path + "\" is in use by " + program +
                ", and the install must change it. Nothing has been changed. Please close " + closing +
                " and press Install again.");
}

std::uint64_t inClusters(std::uint64_t size, std::uint64_t cluster) {
    if (cluster == 0) cluster = 1;
    return (size + cluster - 1) / cluster * cluster;
}

} // namespace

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
    requireFilesFree(plan, checked->cabinet.removal);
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
