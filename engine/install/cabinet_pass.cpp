#include "engine/install/cabinet_pass.h"

#include <exception>

#include "engine/install/removal.h"
#include "engine/install/space_need.h"
#include "formats/error.h"
#include "formats/win32/system_error.h"

namespace vantrim {
namespace {

constexpr const char* kCabinetEmpty = "The cabinet file seems to be empty";

} // namespace

HeldPackage::HeldPackage(const std::string& path, Host& host)
    : path_(win32::fullPathOf(path)), file_(path, OpenMode::Held) {
    host.pumpMessages();
    skipPackageHead(file_);
    cabinetStart_ = file_.position();
}

std::unique_ptr<InflateStream> HeldPackage::cabinet() {
    file_.seek(cabinetStart_);
    points_ = RestartPoints();
    return std::make_unique<InflateStream>(file_, &points_);
}

std::unique_ptr<DecodeAheadStream> HeldPackage::cabinetDecodedAhead() {
    // The held handle denies writing to others, not reading: the package opens again for
    // reading, and stays the same file, as it cannot be renamed or deleted meanwhile.
    return std::make_unique<DecodeAheadStream>(
        [&] {
            auto file = std::make_unique<FileStream>(path_, OpenMode::Held);
            file->seek(cabinetStart_);
            return file;
        },
        points_);
}

CheckedCabinet checkCabinet(InflateStream& cabinet, Host& host, const std::function<void(const EntryHeader&)>& onEntry) {
    CheckedCabinet checked;
    std::exception_ptr walkFailure;
    std::int64_t walkEnd = 0;
    try {
        checked.removal = readCheckedRemovalList(cabinet, onEntry);
        walkEnd = cabinet.position();
    } catch (const Error&) {
        walkFailure = std::current_exception();
    }
    cabinet.finish();
    host.pumpMessages();
    checked.size = cabinet.size();
    if (checked.size == 0) throw Error(kCabinetEmpty);
    if (walkFailure) std::rethrow_exception(walkFailure);
    // The walk moves past the last entry's data without reading it: data that runs past the
    // cabinet's end leaves it there.
    if (walkEnd > checked.size) throw Error(kStreamReadError);
    return checked;
}

std::unique_ptr<CheckedPackage> checkPackageFile(
    const std::string& path, const std::string& installFolder, Host& host,
    const std::function<std::optional<VolumeSpace>(const std::string&)>& volumeSpace,
    const std::function<void()>& beforeDecoding) {
    auto checked = std::make_unique<CheckedPackage>(path, host);
    beforeDecoding();
    checked->volume = volumeSpace(installFolder);
    SpaceNeed need(installFolder, checked->volume ? checked->volume->clusterSize : 1);
    checked->cabinet = checkCabinet(*checked->package.cabinet(), host, [&](const EntryHeader& entry) { need.add(entry); });
    checked->need = need.bytes();
    return checked;
}

} // namespace vantrim
