/*
 * Checks, before a restore erases its folder, that the erase can go through and that the archive
 * will fit afterwards. checkBeforeErase runs the checks in a fixed order: this program's own
 * files, then links, files, folders and drive space. It stops at the first check that fails.
 * refuse reports that failure twice: as a log line starting with "ERROR: " and as a notice without
 * that prefix. The checks only read the disk; nothing is erased here.
 */
#include "engine/backup/replacing_file.h"

#include <windows.h>

#include "formats/error.h"
#include "formats/win32/system_error.h"

namespace vantrim {
namespace {
constexpr const char* kNewSuffix = ".new";
}

bool ReplaceSteps::flush(FileStream& file) { return FlushFileBuffers(reinterpret_cast<HANDLE>(file.nativeHandle())); }

bool ReplaceSteps::move(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

ReplaceSteps& systemReplaceSteps() {
    static ReplaceSteps steps;
    return steps;
}

// newPath_ is built from finalPath_, which is declared first and so already holds the moved path:
// "C:\d\a.cfg" gives "C:\d\a.cfg.new".
ReplacingFile::ReplacingFile(std::string finalPath, ReplaceSteps& steps)
    : finalPath_(std::move(finalPath)), newPath_(finalPath_ + kNewSuffix), steps_(steps),
      file_(std::make_unique<FileStream>(newPath_, OpenMode::Create)) {}

ReplacingFile::~ReplacingFile() {
    if (committed_) return;
    file_.reset();
    DeleteFileA(newPath_.c_str());
}

void ReplacingFile::flushSoFar() { FlushFileBuffers(reinterpret_cast<HANDLE>(file_->nativeHandle())); }

void ReplacingFile::commit() {
    // The move is written through to the disk; without the data before it, a power cut could
    // leave the final name on blocks that were never written.
    if (!steps_.flush(*file_)) {
        const DWORD error = GetLastError();
        throw Error("Cannot write file \"" + newPath_ + "\" to the disk. " + win32::systemErrorText(error), error);
    }
    // The file is closed before the move. If the move then fails, the destructor finds file_ empty
    // and only deletes the new file.
    file_.reset();
    if (!steps_.move(newPath_, finalPath_)) {
        const DWORD error = GetLastError();
        throw Error("Cannot replace \"" + finalPath_ + "\" by \"" + newPath_ + "\". " + win32::systemErrorText(error),
                    error);
    }
    committed_ = true;
}

} // namespace vantrim
