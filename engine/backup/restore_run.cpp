#include "engine/backup/restore.h"

#include <windows.h>

#include <optional>

#include "base/unique_resource.h"
#include "engine/backup/backup_check.h"
#include "engine/backup/records_ahead.h"
#include "engine/backup/restore_check.h"
#include "engine/errors.h"
#include "engine/shell/erase_folder.h"
#include "engine/backup/file_end.h"
#include "engine/shell/file_system.h"
#include "engine/shell/folder_part.h"
#include "engine/install/folder_refusal.h"
#include "engine/install/install_command.h"
#include "formats/backup_archive.h"
#include "formats/deflate.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "formats/file_stamp.h"
#include "formats/file_stream.h"
#include "formats/stamp.h"
#include "formats/win32/system_error.h"

namespace vantrim {
namespace {

constexpr const char* kEraseQuestionStart = "WARNING: Directory \"";
constexpr const char* kEraseQuestionEnd =
    "\" already exists.\n\rDo you wish to ERASE its content, and replace it with the content of the backup?";
constexpr const char* kEraseFailedStart = "Sorry, we were unable to completely remove directory \"";
constexpr const char* kEraseFailedEnd =
    "\". You should remove it manually, and then restart this restore-operation. Cannot continue.";
constexpr const char* kRestoreDone =
    "Restore operation completed. Do you wish to view the log generated during restore?";
constexpr const char* kDateNotSetStart = " The date of ";
constexpr const char* kDateNotSetMiddle = " was not set: ";
constexpr const char* kNoValidDate = "the backup holds no valid date for it";
constexpr std::int64_t kCheckSteps = 100;

// Records of one folder follow each other, so the folder of the previous record is known to
// be there and is not looked up again.
void ensureFolderOf(const std::string& name, std::string& knownFolder) {
    const std::string folder = folderPart(name);
    if (folder == knownFolder) return;
    if (!folder.empty() && !folderExists(folder)) forceFolders(folder);
    knownFolder = folder;
}

bool isDateTime(std::uint32_t stamp) {
    try {
        checkedStampFields(stamp);
        return true;
    } catch (const Error&) {
        return false;
    }
}

// A date that cannot be set costs the file its date, not the restore: the folder has been
// erased already, and every file after this one would be lost with it. The file keeps the
// time it was written at, and the log says so.
void setRestoredStamp(InstallState& state, FileStream& file, const std::string& name, std::uint32_t stamp) {
    std::string reason;
    if (!isDateTime(stamp))
        reason = kNoValidDate;
    else if (const std::int32_t code = setFileStamp(file, stamp); code != 0)
        reason = win32::systemErrorText(static_cast<DWORD>(code));
    if (!reason.empty()) state.log.push_back(kDateNotSetStart + name + kDateNotSetMiddle + reason);
}

// Opens the file that a record restores: in one step when no file of that name is there, as
// after the folder was erased. Only when it cannot be made new is the file system asked whether
// a file is there, and the file then opened as after asking first: one that was there is
// written over in place, and anything else fails with the error of creating it.
bool openRestored(const std::string& name, std::optional<FileStream>& file) {
    const HANDLE made = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made != INVALID_HANDLE_VALUE) {
        file.emplace(reinterpret_cast<std::intptr_t>(made), name);
        return false;
    }
    const bool existed = fileExists(name);
    file.emplace(name, existed ? OpenMode::Update : OpenMode::Create);
    return existed;
}

void restoreRecord(InstallState& state, Host& host, AheadRecord& ahead, std::string& knownFolder) {
    const BackupRecordHeader& record = ahead.header;
    if (record.compressedSize > 0) {
        ensureFolderOf(record.name, knownFolder);
        std::optional<FileStream> opened;
        const bool existed = openRestored(record.name, opened);
        FileStream& file = *opened;
        if (ahead.inflated)
            writeWholeStream(file, *ahead.inflated);
        else
            inflateWholeStream(*ahead.compressed, file);
        // A longer file that was there keeps no bytes of its own after the restored content.
        if (existed) endFileHere(file);
        restoreProgressLine(state, host, record.name, record.compressedSize, file.position());
        // The stamp is set through the handle that wrote the file, which is not opened again.
        setRestoredStamp(state, file, record.name, record.stamp);
    } else {
        ensureFolderOf(record.name, knownFolder);
        FileStream created(record.name, OpenMode::Create);
        setRestoredStamp(state, created, record.name, record.stamp);
    }
}

// The check before the erase reads the whole archive, several GB for a large folder: the bar
// shows how far it got, in hundredths, and the window answers meanwhile.
CheckProgress checkProgress(Host& host) {
    host.setProgressPosition(0);
    host.setProgressMin(0);
    host.setProgressMax(kCheckSteps);
    return {.read =
                [&host, shown = std::int64_t{0}](std::int64_t position, std::int64_t size) mutable {
                    const std::int64_t step = size > 0 ? position * kCheckSteps / size : kCheckSteps;
                    if (step == shown) return;
                    shown = step;
                    host.setProgressPosition(step);
                    host.pumpMessages();
                },
            .waiting = [&host] { host.pumpMessages(); }};
}

// Before the erase, the folder's checks (restore_check.h); then the question, and once it is
// answered Yes, the checks again, since a program may have taken a file or the folder while
// the question waited. False when the run stops: the user keeps the folder, a check refuses
// (after its notice), or the erase fails (after its notice).
bool clearTheWay(InstallState& state, Host& host, const std::string& folder, std::uint64_t room,
                 const std::optional<VolumeSpace>& volume) {
    if (!checkBeforeErase(state, host, folder, room, volume)) return false;
    if (!folderExists(folder)) return true;
    if (host.question(kEraseQuestionStart + folder + kEraseQuestionEnd) != kResultYes) return false;
    if (!checkBeforeErase(state, host, folder, room, volume)) return false;
    if (eraseFolderTree(state, folder)) return true;
    host.notice(kEraseFailedStart + folder + kEraseFailedEnd);
    return false;
}

// True when the run went through to the end.
bool restoreFromArchive(InstallState& state, Host& host, const WorkLimits& limits, const VolumeSpaceOf& volumeSpace) {
    if (!fileExists(refreshArchivePath(host))) return false;
    FileStream archive(refreshArchivePath(host), OpenMode::Read);
    host.setCursor(Cursor::Hourglass);
    const ScopeExit restoreCursor([&] { host.setCursor(Cursor::Default); });
    const std::string folder = readString(archive);
    // Also here, for a run started without the command's question.
    if (refuseRestoreFolder(state, host, folder)) return false;
    const std::int64_t firstRecord = archive.position();
    const std::optional<VolumeSpace> volume = volumeSpace(folder);
    const std::uint64_t room =
        checkBackupArchive(archive, folder, limits, checkProgress(host), volume ? volume->clusterSize : 1);
    archive.seek(firstRecord);
    if (!clearTheWay(state, host, folder, room, volume)) return false;
    RecordsAhead records(archive, limits.besideBusyThread());
    AheadRecord record;
    std::string knownFolder;
    while (records.next(record)) restoreRecord(state, host, record, knownFolder);
    return true;
}

} // namespace

void restoreProgressLine(InstallState& state, Host& host, const std::string& name, std::int64_t compressedLength,
                         std::int64_t length) {
    const std::string line = " Restoring " + name + " - Compressed: " + std::to_string(compressedLength) +
                             " bytes  ->  UnCompressed: " + std::to_string(length) + " bytes";
    state.log.push_back(line);
    std::size_t first = 0, last = line.size();
    while (first < last && static_cast<unsigned char>(line[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(line[last - 1]) <= ' ') --last;
    host.status(line.substr(first, last - first));
    host.pumpMessages();
}

void restoreRun(InstallState& state, Host& host, const WorkLimits& limits, const VolumeSpaceOf& volumeSpace) {
    bool done = false;
    // The error still goes on to the error box; the log keeps it too, for the log viewer and a
    // saved log. Memory that runs out is told as the install tells it.
    const std::optional<Error> failure =
        failureOf([&] { done = restoreFromArchive(state, host, limits, volumeSpace); });
    if (failure) {
        state.log.push_back(kErrorPrefix + failure->message());
        throw *failure;
    }
    if (done && host.question(kRestoreDone) == kResultYes) host.showLog();
}

} // namespace vantrim
