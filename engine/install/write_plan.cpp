#include "engine/install/space_need.h"

#include <windows.h>

#include <optional>

#include "engine/install/entry_target.h"
#include "engine/shell/file_system.h"
#include "formats/error.h"

namespace vantrim {
namespace {

constexpr std::uint32_t kActionMask = 0xFF;
enum Action : std::uint32_t { kOverwrite = 0, kKeepAsBak = 1, kKeepExisting = 2, kAsk = 3 };
constexpr std::uint64_t kMegabyte = 1024 * 1024;

// The size of the file at the path; nothing when there is no file.
std::optional<std::uint64_t> existingSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    return std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
}

} // namespace

SpaceNeed::SpaceNeed(std::string installFolder, std::uint64_t clusterSize)
    : installFolder_(std::move(installFolder)), clusterSize_(clusterSize > 0 ? clusterSize : 1) {}

std::uint64_t SpaceNeed::rounded(std::uint64_t size) const {
    return (size + clusterSize_ - 1) / clusterSize_ * clusterSize_;
}

void SpaceNeed::add(const EntryHeader& entry) {
    const std::uint32_t action = entry.action & kActionMask;
    if (entry.size == 0 || action > kAsk) return;
    const std::uint64_t size = rounded(entry.size);
    if (action == kKeepAsBak || action == kAsk) {
        bytes_ += size;
        return;
    }
    // A file is looked for only in a folder that is there, and each folder is asked for once:
    // on a first install no file is looked for.
    const std::string target = entryTarget(installFolder_, entry.folder, entry.name);
    const std::string folder = target.substr(0, target.rfind('\\') + 1);
    auto [known, added] = folders_.try_emplace(folder, false);
    if (added) known->second = folderExists(folder);
    const auto existing = known->second ? existingSize(target) : std::nullopt;
    if (!existing) bytes_ += size;
    else if (action == kOverwrite && size > rounded(*existing)) bytes_ += size - rounded(*existing);
}

void requireRoom(const VolumeSpace& volume, std::uint64_t need) {
    if (need <= volume.freeBytes) return;
    const std::uint64_t needMegabytes = (need + kMegabyte - 1) / kMegabyte;
    throw Error("Not enough free space on " + volume.root + " to install: the package needs " +
                std::to_string(needMegabytes) + " MB and " + std::to_string(volume.freeBytes / kMegabyte) +
                " MB are free.");
}

} // namespace vantrim
