#include "engine/backup/backup_run.h"

#include <atomic>
#include <memory>
#include <vector>

#include "base/unique_resource.h"
#include "engine/backup/buffer_shelf.h"
#include "engine/backup/file_enumeration.h"
#include "engine/backup/ordered_work.h"
#include "engine/backup/stoppable_stream.h"
#include "engine/shell/file_system.h"
#include "engine/install/install_command.h"
#include "engine/backup/replacing_file.h"
#include "formats/backup_archive.h"
#include "formats/deflate.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "formats/file_stamp.h"
#include "formats/file_stream.h"

namespace vantrim {
namespace {

constexpr const char* kBackupDone =
    "Backup operation completed. Do you wish to view the log generated during backup?";
constexpr const char* kBackupStatusPrefix = "Backup in progress -";
constexpr std::int64_t kKilobyte = 1024;
constexpr std::int64_t kFlushStep = std::int64_t{16} << 20;

// One file as a worker prepares it: its stamp, its length and its Deflate stream.
struct PackedFile {
    std::uint32_t stamp = kNoStamp;
    std::int64_t length = 0;
    std::unique_ptr<MemoryStream> compressed;
    // The file, still open: under Wine a closing is a call to its server, which the writing
    // thread makes while it waits anyway.
    std::unique_ptr<FileStream> file;
};

// The working memory that the workers use again from file to file: the buffers of the
// compressed streams and the encoders.
struct PackingMemory {
    explicit PackingMemory(const WorkLimits& limits)
        : buffers(limits.buffersKept()), deflaters(limits.workerCount()) {}
    BufferShelf buffers;
    Shelf<Deflater> deflaters;
};

PackedFile pack(const std::string& path, PackingMemory& memory, const std::atomic<bool>& stopping) {
    PackedFile packed;
    // One opening for the stamp and the bytes: under Wine each opening and closing is a call
    // to its server, which all threads share.
    packed.file = std::make_unique<FileStream>(path, OpenMode::Read);
    FileStream& file = *packed.file;
    packed.stamp = peekFileStamp(file);
    packed.length = file.size();
    if (packed.length > 0) {
        packed.compressed = memory.buffers.lend();
        StoppableSource source(file, stopping);
        std::unique_ptr<Deflater> deflater = memory.deflaters.lend();
        deflater->deflateWhole(source, *packed.compressed);
        memory.deflaters.giveBack(std::move(deflater));
    }
    return packed;
}

// The files of the folder as the listing finds them, read and deflated by the workers ahead
// of the thread that takes them, from the first one found on: the workers begin while the
// folder is still being listed. The files handed out and not taken yet hold at most the
// budget by their listed lengths (a larger file is deflated alone).
class FilesAhead {
public:
    explicit FilesAhead(const WorkLimits& limits)
        : budget_(limits.budget), ahead_(limits.filesAhead()), memory_(limits), work_(limits.workerCount()) {}

    // The next file of the listing.
    void add(const std::string& path, std::int64_t size) {
        paths_.push_back(path);
        sizes_.push_back(size);
        handOut();
    }
    const std::vector<std::string>& paths() const { return paths_; }

    // The next file in the listing's order, packed; raises what packing it raised.
    PackedFile take() {
        handOut();
        PackedFile packed = work_.take();
        waiting_ -= sizes_[taken_++];
        return packed;
    }
    void giveBack(std::unique_ptr<MemoryStream> buffer) { memory_.buffers.giveBack(std::move(buffer)); }
    // Whether take() would return at once.
    bool nextReady() {
        handOut();
        return work_.frontReady();
    }
    // Waits at most `timeout` until take() would return at once.
    bool readyWithin(std::chrono::milliseconds timeout) {
        handOut();
        return work_.waitFrontReady(timeout);
    }

private:
    void handOut() {
        while (next_ < paths_.size() &&
               (next_ == taken_ || (next_ - taken_ < ahead_ && waiting_ + sizes_[next_] <= budget_))) {
            work_.submit([path = paths_[next_], &memory = memory_, &stopping = work_.stopping()] {
                return pack(path, memory, stopping);
            });
            waiting_ += sizes_[next_++];
        }
    }

    std::int64_t budget_;
    std::size_t ahead_;
    std::vector<std::string> paths_;
    std::vector<std::int64_t> sizes_;
    std::size_t next_ = 0;      // the first file not handed out
    std::size_t taken_ = 0;     // the first file not taken
    std::int64_t waiting_ = 0;  // listed bytes of the files handed out and not taken
    PackingMemory memory_;
    OrderedWork<PackedFile> work_;   // declared last, so its threads are joined first
};

// This thread writes the records in the order of the list, each error at its own file: an
// archive, lines and messages as one thread makes them. What the workers did beyond an error
// is dropped.
void writeArchive(InstallState& state, Host& host, const std::string& folder, FilesAhead& files,
                  ReplaceSteps& steps) {
    const std::string archivePath = refreshArchivePath(host);
    // The old archive stays until the new one is complete; the button is hidden meanwhile as
    // if it had been deleted.
    if (fileExists(archivePath)) host.showRestoreButton(false);
    host.showRestoreButton(false);
    ReplacingFile archive(archivePath, steps);
    Stream& out = archive.stream();
    writeString(out, folder);
    std::int64_t unflushed = 0;
    for (const std::string& path : files.paths()) {
        // While it would wait for the workers, this thread writes what the archive holds so far
        // to the disk: the flush before the archive is put in place then has little left.
        if (unflushed >= kFlushStep && !files.nextReady()) {
            archive.flushSoFar();
            unflushed = 0;
        }
        // A large file takes the workers a while: the window goes on answering meanwhile.
        while (!files.readyWithin(kMessageWait)) host.pumpMessages();
        PackedFile packed = files.take();
        packed.file.reset();
        const std::int64_t compressedLength = packed.length == 0 ? 0 : packed.compressed->size();
        // A memory stream stays below 2 GiB.
        writeBackupRecordHeader(out, {path, packed.stamp, static_cast<std::uint32_t>(compressedLength)});
        if (packed.length == 0) continue;
        writeWholeStream(out, *packed.compressed);
        unflushed += compressedLength;
        files.giveBack(std::move(packed.compressed));
        backupProgressLine(state, host, path, packed.length, compressedLength);
    }
    archive.commit();
}

} // namespace

void backupProgressLine(InstallState& state, Host& host, const std::string& path, std::int64_t length,
                        std::int64_t compressedLength) {
    const std::string line = " Compressed " + path + "  (" + std::to_string(length / kKilobyte) + " KB -> " +
                             std::to_string(compressedLength / kKilobyte) + " KB)";
    state.log.push_back(line);
    host.status(kBackupStatusPrefix + line);
    host.pumpMessages();
}

void backupRun(InstallState& state, Host& host, const std::string& folder, ReplaceSteps& steps,
               const WorkLimits& limits) {
    {
        host.setCursor(Cursor::Hourglass);
        const ScopeExit restoreCursor([&] { host.setCursor(Cursor::Default); });
        FilesAhead files(limits);
        // A link's content is another place's, outside the folder: the backup holds the
        // folder's own files, and says what it left out.
        walkFolderTree(folder, {.file =
                                    [&](const std::string& path, std::int64_t size) {
                                        files.add(path, size);
                                        host.pumpMessages();
                                    },
                                .link =
                                    [&](const std::string& path, bool) {
                                        state.log.push_back(" Not backed up: " + path +
                                                            " is a link to another place, and the backup holds only "
                                                            "the folder's own files.");
                                    }});
        if (!files.paths().empty()) {
            // Whatever the outcome, the button then shows whether an archive is there: the new
            // one, or after a failure the old one, which was kept.
            try {
                writeArchive(state, host, folder, files, steps);
            } catch (...) {
                refreshArchivePath(host);
                throw;
            }
            refreshArchivePath(host);
        }
    }
    if (host.question(kBackupDone) == kResultYes) host.showLog();
}

} // namespace vantrim
