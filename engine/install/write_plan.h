#pragma once
// What an install will write, worked out before anything is deleted or written, so that a
// disk too full for the package, or a path longer than the system allows, is found while the
// install can still be refused without harm.
//
// The room it takes on the volume of its folder:
// The run first deletes what the removal list names, then writes the entries in cabinet
// order; the need is the most that the folder grows by at any point of that, in whole
// clusters. The removal list's files are credited (those that it can delete: not read-only),
// and each entry counts what it adds over the file that is there at its turn:
//   0  (overwrite)        its size less the file it replaces in place;
//   1  (keep as ".bak")   its size less an older ".bak" that the old file replaces; the old
//                         file stays beside the new one;
//   2  (keep existing)    nothing when a file is there, else its size;
//   3  (ask)              as 1, the most that any answer can take;
//   4 to 255: nothing.
// An entry without data empties a file that is there. A file that the removal list deletes
// counts as not there for the entries.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/shell/files_in_use.h"
#include "engine/shell/volume_space.h"
#include "formats/package.h"

namespace vantrim {

class WritePlan {
public:
    // Sizes count in whole clusters of the install folder's volume.
    WritePlan(std::string installFolder, std::uint64_t clusterSize);

    // Each entry of the cabinet, in cabinet order.
    void add(const EntryHeader& entry);
    // The most that the install folder grows by, after the removal list's deletions.
    std::uint64_t bytes(const std::vector<std::string>& removal) const;

    // The files that are there and that the run will replace, rename or remove, each once,
    // with what that needs: the removal list's files (not the read-only ones, which it leaves),
    // the targets that entries write over or keep as ".bak", and the older ".bak" that such a
    // file replaces. An entry that asks the user counts as one that the user lets through.
    std::vector<FileChange> changedFiles(const std::vector<std::string>& removal) const;

    // A name that is there as the other kind: a file where the run must make a folder for an
    // entry, or a folder where it must write an entry's file; the first one met.
    struct WrongKind {
        std::string path;
        bool fileWhereFolderGoes = false;
    };
    const std::optional<WrongKind>& wrongKind() const { return wrongKind_; }

    // A path that the run would write, longer than the system allows.
    struct TooLong {
        std::string path;
        bool folder = false;   // a folder that the run would have to create
    };
    // The longest file path over the limit, else the longest folder to be made over its
    // limit; nothing when every path fits.
    std::optional<TooLong> tooLong() const;

private:
    // The growth of a run of entries: its sum, and the most that its running sum reaches.
    struct Run {
        std::int64_t sum = 0;
        std::int64_t most = 0;
        void add(std::int64_t size) {
            sum += size;
            if (sum > most) most = sum;
        }
    };
    // An entry into a folder that is there, whose file the removal list or an earlier entry
    // may have changed by its turn, after the run of entries into new folders before it.
    struct Written {
        std::string target;
        std::uint32_t action;
        std::uint32_t size;
        Run before;
    };
    bool folderThere(const std::string& folder) const;
    std::uint64_t rounded(std::uint64_t size) const;

    std::string installFolder_;
    std::uint64_t cluster_;
    // An entry into a folder that is not there finds no file, whatever the removal list says,
    // and adds its whole size: it is not kept (an entry that writes the same new file again
    // counts whole too), so that a first install holds no record per entry.
    std::vector<Written> written_;
    Run newFiles_;   // the entries into new folders since the last one kept
    std::optional<TooLong> longestFile_, longestFolder_;
    std::optional<WrongKind> wrongKind_;
    mutable std::unordered_map<std::string, bool> folders_;   // whether each folder asked for is there
};

// Raises "Not enough free space on <root> to install: the package needs <N> MB and <F> MB are
// free. ..." when the need is more than the volume's free bytes (N rounded up, F down).
void requireRoom(const VolumeSpace& volume, std::uint64_t need);

// The same for an install with a backup whose archive goes to a volume of its own (the
// archive's need only) or to the same one (both needs).
void requireRoomForArchive(const VolumeSpace& volume, std::uint64_t archiveNeed);
void requireRoomWithArchive(const VolumeSpace& volume, std::uint64_t need, std::uint64_t archiveNeed);

// Raises the error for a file where the run must make a folder, or a folder where it must
// write a file, naming it.
void requireKindsInPlace(const WritePlan& plan);

// Raises the error for a path that is too long, naming it, its length and the limit.
void requireShortPaths(const WritePlan& plan);

} // namespace vantrim
