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

// One file as a worker prepares it: its stamp, its length and its Deflate stream.
struct PackedFile {
    std::uint32_t stamp = kNoStamp;
    std::int64_t length = 0;
    std::unique_ptr<MemoryStream> compressed;
};

PackedFile pack(const std::string& path, BufferShelf& shelf, const std::atomic<bool>& stopping) {
    PackedFile packed;
    // One opening for the stamp and the bytes: under Wine each opening and closing is a call
    // to its server, which all threads share.
    FileStream file(path, OpenMode::Read);
    packed.stamp = peekFileStamp(file);
    packed.length = file.size();
    if (packed.length > 0) {
        packed.compressed = shelf.lend();
        StoppableSource source(file, stopping);
        deflateWholeStream(source, *packed.compressed);
    }
    return packed;
}

// The workers read and deflate the files ahead of this thread, which writes the records in
// the order of the list, each error at its own file: an archive, lines and messages as one
// thread makes them. The files waiting to be written hold at most the budget by their listed
// lengths (a larger file is deflated alone); what the workers did beyond an error is dropped.
void writeArchive(InstallState& state, Host& host, const std::string& folder, const std::vector<std::string>& paths,
                  const std::vector<std::int64_t>& sizes, ReplaceSteps& steps, const WorkLimits& limits) {
    const std::string archivePath = refreshArchivePath(host);
    // The old archive stays until the new one is complete; the button is hidden meanwhile as
    // if it had been deleted.
    if (fileExists(archivePath)) host.showRestoreButton(false);
    host.showRestoreButton(false);
    ReplacingFile archive(archivePath, steps);
    Stream& out = archive.stream();
    writeString(out, folder);
    const std::size_t ahead = limits.jobsAhead();
    BufferShelf shelf(limits.buffersKept());
    OrderedWork<PackedFile> work(limits.workerCount());
    std::size_t next = 0;
    std::int64_t waiting = 0;   // listed bytes of the files handed out and not written yet
    for (std::size_t i = 0; i < paths.size(); ++i) {
        while (next < paths.size() &&
               (next == i || (next - i < ahead && waiting + sizes[next] <= limits.budget))) {
            work.submit([&path = paths[next], &shelf, &stopping = work.stopping()] {
                return pack(path, shelf, stopping);
            });
            waiting += sizes[next++];
        }
        writeString(out, paths[i]);
        PackedFile packed = work.take();
        waiting -= sizes[i];
        writeU32(out, packed.stamp);
        if (packed.length == 0) {
            writeU32(out, 0);
            continue;
        }
        const std::int64_t compressedLength = packed.compressed->size();
        writeU32(out, static_cast<std::uint32_t>(compressedLength));   // a memory stream stays below 2 GiB
        writeWholeStream(out, *packed.compressed);
        shelf.giveBack(std::move(packed.compressed));
        backupProgressLine(state, host, paths[i], packed.length, compressedLength);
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
        std::vector<std::string> paths;
        std::vector<std::int64_t> sizes;
        enumerateFiles(folder, paths, &sizes);
        if (!paths.empty()) {
            // Whatever the outcome, the button then shows whether an archive is there: the new
            // one, or after a failure the old one, which was kept.
            try {
                writeArchive(state, host, folder, paths, sizes, steps, limits);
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
