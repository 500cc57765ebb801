#include "engine/backup/backup_run.h"

#include <vector>

#include "base/unique_resource.h"
#include "engine/backup/file_enumeration.h"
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

void writeArchive(InstallState& state, Host& host, const std::string& folder, const std::vector<std::string>& paths,
                  ReplaceSteps& steps) {
    const std::string archivePath = refreshArchivePath(host);
    // The old archive stays until the new one is complete; the button is hidden meanwhile as
    // if it had been deleted.
    if (fileExists(archivePath)) host.showRestoreButton(false);
    host.showRestoreButton(false);
    ReplacingFile archive(archivePath, steps);
    Stream& out = archive.stream();
    writeString(out, folder);
    // One buffer for every file's Deflate stream, kept from file to file.
    MemoryStream compressed;
    for (const std::string& path : paths) {
        writeString(out, path);
        writeU32(out, peekFileStamp(path));
        FileStream file(path, OpenMode::Read);
        const std::int64_t length = file.size();
        if (length == 0) {
            writeU32(out, 0);
            continue;
        }
        compressed.truncate();
        deflateWholeStream(file, compressed);
        writeU32(out, static_cast<std::uint32_t>(compressed.size()));   // a memory stream stays below 2 GiB
        writeWholeStream(out, compressed);
        backupProgressLine(state, host, path, length, compressed.size());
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

void backupRun(InstallState& state, Host& host, const std::string& folder, ReplaceSteps& steps) {
    {
        host.setCursor(Cursor::Hourglass);
        const ScopeExit restoreCursor([&] { host.setCursor(Cursor::Default); });
        std::vector<std::string> paths;
        enumerateFiles(folder, paths);
        if (!paths.empty()) {
            // Whatever the outcome, the button then shows whether an archive is there: the new
            // one, or after a failure the old one, which was kept.
            try {
                writeArchive(state, host, folder, paths, steps);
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
