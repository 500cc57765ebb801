/*
 * Plans the second pass's disk changes before any is made. add is called for each entry in cabinet
 * order. It records each target that lies in a folder that exists now, and sums into a run the
 * entries whose folders the install must make. It also notes the first file or folder of the wrong
 * kind and the longest path. bytes and changedFiles replay those records against the disk and the
 * removal list, and the require functions turn the findings into the errors the user is shown.
 */
#include "engine/install/write_plan.h"

#include <windows.h>

#include <algorithm>
#include <unordered_set>

#include "engine/backup/path_limits.h"
#include "engine/install/entry_target.h"
#include "engine/install/failure_text.h"
#include "engine/install/removal.h"
#include "engine/shell/file_system.h"
#include "engine/shell/sizes.h"
#include "formats/error.h"

namespace vantrim {
namespace {

constexpr std::uint32_t kActionMask = 0xFF;
enum Action : std::uint32_t { kOverwrite = 0, kKeepAsBak = 1, kKeepExisting = 2, kAsk = 3 };
constexpr const char* kBakSuffix = ".bak";

// The size of the file at the path; nothing when there is no file.
std::optional<std::uint64_t> existingSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    // A folder at the path gives nothing, so only files count as there.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    return std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
}

// One name for each file whatever its spelling: the system takes runs of backslashes as one
// and the letters A to Z in either case.
std::string fileKey(const std::string& path) {
    // Example: C:\App\\BIN\a.DLL gives c:\app\bin\a.dll; letters outside A to Z keep their case.
    std::string key;
    key.reserve(path.size());
    for (const char c : path) {
        if (c == '\\' && !key.empty() && key.back() == '\\') continue;
        key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return key;
}

} // namespace

WritePlan::WritePlan(std::string installFolder, std::uint64_t clusterSize)
    : installFolder_(std::move(installFolder)), cluster_(clusterSize > 0 ? clusterSize : 1) {}

bool WritePlan::folderThere(const std::string& folder) const {
    // Each folder string is asked once and cached, so every later entry sees the disk as it was
    // before the run, not the folders the run makes.
    auto [known, added] = folders_.try_emplace(folder, false);
    if (added) known->second = folderExists(folder);
    return known->second;
}

void WritePlan::add(const EntryHeader& entry) {
    // Only the low byte is the action: 0x0102 gives 2, keep existing.
    const std::uint32_t action = entry.action & kActionMask;
    // An entry with data whose action is above 3 is left out of the plan. An empty entry is kept
    // whatever its action, and bytes and changedFiles treat it as an overwrite.
    if (entry.size > 0 && action > kAsk) return;   // writes no file
    const std::string target = entryTarget(installFolder_, entry.folder, entry.name);
    // The folder keeps its trailing backslash: C:\App\bin\a.dll gives C:\App\bin\.
    const std::string folder = target.substr(0, target.rfind('\\') + 1);
    // Only a folder that is there can already hold the target, so such entries are recorded one by
    // one. Entries in folders the run makes only add their rounded size to the run, which the next
    // record carries as its before.
    if (folderThere(folder)) {
        written_.push_back({target, action, entry.size, newFiles_});
        newFiles_ = Run();
    } else {
        newFiles_.add(static_cast<std::int64_t>(rounded(entry.size)));
    }

    // Only the first clash of kinds is kept; requireKindsInPlace reports it.
    if (!wrongKind_) {
        if (folderThere(target + "\\")) {
            wrongKind_ = WrongKind{target, false};
        } else {
            // The folders that the run would make, up to the first that is there: a file there
            // would stop the run half-way.
            for (std::string made = folder; !folderThere(made) && made.size() > installFolder_.size();) {
                const std::string path = made.substr(0, made.size() - 1);
                if (existingSize(path)) {
                    wrongKind_ = WrongKind{path, true};
                    break;
                }
                made = path.substr(0, path.rfind('\\') + 1);
            }
        }
    }

    // The ".bak" beside the target is made when a file is there.
    const bool keepsBak = entry.size > 0 && (action == kKeepAsBak || action == kAsk) && folderThere(folder) &&
                          existingSize(target).has_value();
    // The .bak name is the target plus four characters, so it is the longest path this entry
    // writes.
    const std::string longest = keepsBak ? target + kBakSuffix : target;
    // Only the longest file path over the limit is kept; one of equal length does not replace it.
    if (longest.size() > kLongestFilePath && (!longestFile_ || longest.size() > longestFile_->path.size()))
        longestFile_ = TooLong{longest, false};
    const std::string folderPath = folder.substr(0, folder.size() - 1);
    // A folder already there needs no check; only folders the run would make are held to the
    // folder limit.
    if (folderPath.size() > kLongestFolderPath && !folderThere(folder) &&
        (!longestFolder_ || folderPath.size() > longestFolder_->path.size()))
        longestFolder_ = TooLong{folderPath, true};
}

// A file over its limit is reported before a folder over its limit.
std::optional<WritePlan::TooLong> WritePlan::tooLong() const { return longestFile_ ? longestFile_ : longestFolder_; }

std::uint64_t WritePlan::bytes(const std::vector<std::string>& removal) const {
    // What the removal list deletes, each file once.
    std::unordered_set<std::string> removed;
    // growth is the net change in cluster-rounded bytes at each point of the run. It starts from
    // the removal pre-pass, which runs before any write; the result is its highest point.
    std::int64_t growth = 0;
    for (const std::string& text : removal) {
        for (const RemovalMatch& match : removalMatches(installFolder_, removalFolderPart(text), removalPatternPart(text))) {
            // Folders and read-only files cannot be deleted as single files.
            if (match.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) continue;
            // A file that two removal strings match, or that one names in another spelling, is
            // subtracted once.
            if (removed.insert(fileKey(match.path)).second) growth -= static_cast<std::int64_t>(rounded(match.size));
        }
    }

    // The size of each file that the entries touch, as it stands at each entry's turn;
    // nothing for a file that is not there. A file is looked for only in a folder that is
    // there, so that on a first install no file is looked for.
    std::unordered_map<std::string, std::optional<std::uint64_t>> files;
    // The size is looked up on the first ask only and returned by reference, so one entry's write
    // updates it for every later entry on that file.
    const auto sizeAt = [&](const std::string& path) -> std::optional<std::uint64_t>& {
        auto [at, added] = files.try_emplace(fileKey(path));
        if (added && !removed.contains(at->first) && folderThere(path.substr(0, path.rfind('\\') + 1)))
            at->second = existingSize(path);
        return at->second;
    };
    std::int64_t most = 0;
    for (const Written& w : written_) {
        // The new-folder files written before this entry rise on top of the growth so far, so
        // their peak counts as well as their sum.
        most = std::max(most, growth + w.before.most);
        growth += w.before.sum;
        std::optional<std::uint64_t>& file = sizeAt(w.target);
        const std::int64_t was = file ? static_cast<std::int64_t>(rounded(*file)) : 0;
        const std::int64_t size = static_cast<std::int64_t>(rounded(w.size));
        // Replacing in place changes growth by the difference: an old file of 8 KiB rounded,
        // replaced by 4 KiB, lowers it by 4 KiB.
        if (w.size == 0 || w.action == kOverwrite) {
            growth += size - was;
            file = w.size;
        } else if (w.action == kKeepExisting) {
            if (!file) {
                growth += size;
                file = w.size;
            }
        } else if (!file) {   // 1 or 3 with no file there
            growth += size;
            file = w.size;
        } else {   // 1 or 3: the old file becomes the ".bak", replacing an older one
            std::optional<std::uint64_t>& bak = sizeAt(w.target + kBakSuffix);
            growth += size - (bak ? static_cast<std::int64_t>(rounded(*bak)) : 0);
            bak = file;
            file = w.size;
        }
        most = std::max(most, growth);
    }
    // Files in new folders after the last recorded entry can raise the peak too.
    most = std::max(most, growth + newFiles_.most);
    // most starts at 0, so a plan that frees more than it writes needs nothing and the cast never
    // sees a negative value.
    return static_cast<std::uint64_t>(most);
}

std::vector<FileChange> WritePlan::changedFiles(const std::vector<std::string>& removal) const {
    std::vector<FileChange> changes;
    std::unordered_set<std::string> listed;
    const auto add = [&](const std::string& path, std::uint32_t access) {
        // Each file is listed once under its first access, so a file that the removal list deletes
        // and an entry then writes keeps DELETE.
        if (listed.insert(fileKey(path)).second) changes.push_back({path, access});
    };
    for (const std::string& text : removal)
        for (const RemovalMatch& match : removalMatches(installFolder_, removalFolderPart(text), removalPatternPart(text)))
            if (!(match.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) add(match.path, DELETE);
    for (const Written& w : written_) {
        // Keep-existing entries change no file; keep-as-bak and asked entries are listed only when
        // the target is there now.
        if (w.size == 0 || w.action == kOverwrite) {
            add(w.target, GENERIC_WRITE);
        } else if (w.action != kKeepExisting && existingSize(w.target)) {
            // Renamed to ".bak" over an older one; an asked entry may be written over in place.
            add(w.target, w.action == kAsk ? DELETE | GENERIC_WRITE : DELETE);
            add(w.target + kBakSuffix, DELETE);
        }
    }
    return changes;
}

void requireKindsInPlace(const WritePlan& plan) {
    const auto& wrong = plan.wrongKind();
    if (!wrong) return;
    if (wrong->fileWhereFolderGoes)
        throw Error("The package puts files into the folder \"" + wrong->path + "\", but a file of that name is "
                    "there. Nothing has been changed. Please move or rename the file \"" + wrong->path +
                    "\" and press Install again.");
    throw Error("The package writes the file \"" + wrong->path + "\", but a folder of that name is there. Nothing "
                "has been changed. Please move or rename the folder \"" + wrong->path + "\" and press Install again.");
}

std::uint64_t WritePlan::rounded(std::uint64_t size) const { return inClusters(size, cluster_); }

void requireRoom(const VolumeSpace& volume, std::uint64_t need) {
    if (need <= volume.freeBytes) return;
    throw Error("Not enough free space on " + volume.root + " to install: the package needs " + megabytesText(need, true) +
                " MB and " + megabytesText(volume.freeBytes, false) + " MB are free. Free some space there, or choose a "
                "folder on another drive.");
}

void requireRoomForArchive(const VolumeSpace& volume, std::uint64_t archiveNeed) {
    if (archiveNeed <= volume.freeBytes) return;
    throw Error("Not enough free space on " + volume.root + " for the backup archive: it may need up to " +
                megabytesText(archiveNeed, true) + " MB and " + megabytesText(volume.freeBytes, false) +
                " MB are free. Free some space there, or " + kUntickBackup + " to install without a backup.");
}

void requireRoomWithArchive(const VolumeSpace& volume, std::uint64_t need, std::uint64_t archiveNeed) {
    if (need + archiveNeed <= volume.freeBytes) return;
    throw Error("Not enough free space on " + volume.root + " to install with a backup: the package needs " +
                megabytesText(need, true) + " MB and the backup archive up to " + megabytesText(archiveNeed, true) + " MB, and " +
                megabytesText(volume.freeBytes, false) + " MB are free. Free some space there, or " + kUntickBackup +
                " to install without a backup.");
}

void requireShortPaths(const WritePlan& plan) {
    const auto tooLong = plan.tooLong();
    if (!tooLong) return;
    const std::string length = std::to_string(tooLong->path.size());
    if (tooLong->folder)
        throw Error("The install folder is too long for this package: it would make the folder \"" + tooLong->path +
                    "\", " + length + " characters long, and Windows allows " + std::to_string(kLongestFolderPath) +
                    " for a folder. Choose a shorter install folder.");
    throw Error("The install folder is too long for this package: it would write the file \"" + tooLong->path + "\", " +
                length + " characters long, and Windows allows " + std::to_string(kLongestFilePath) +
                " for a file. Choose a shorter install folder.");
}

} // namespace vantrim
