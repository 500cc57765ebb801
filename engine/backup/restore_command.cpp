/*
 * Handles the "Restore backup" press. It reads the archive's date and its first field, the folder,
 * and asks whether to restore over that folder. Yes starts restoreRun. A failed read only adds an
 * "ERROR: " line to the log and leaves the folder empty, which ends the command quietly.
 */
#include "engine/backup/restore.h"

#include <exception>
#include <new>

#include "engine/backup/backup_date.h"
#include "engine/errors.h"
#include "engine/install/folder_refusal.h"
#include "engine/install/install_command.h"
#include "formats/fields.h"
#include "formats/file_stream.h"

namespace vantrim {
namespace {

// Each separator is a line feed, a line feed and a carriage return.
constexpr const char* kConfirmMadeFor = "Existing backup was made for \"";
// Each piece starts by closing the quote or sentence that the previous value left open.
constexpr const char* kConfirmCreatedOn = "\".\n\n\rThe backup was created on ";
constexpr const char* kConfirmWarning = ".\n\n\rWARNING: This operation will overwrite any prior content of \"";
constexpr const char* kConfirmAreYouSure = "\".\n\n\rAre you sure you wish to restore this archive?";

} // namespace

void restoreCommand(InstallState& state, Host& host) {
    const OperationGuard guard(state);
    if (!guard) return;   // a press while another operation runs does nothing

    std::string folder;
    std::string date;
    try {
        // Each press starts a fresh log, so the viewer shows only this restore.
        state.log.clear();
        // The date is read before the archive is opened. If either read throws, folder stays empty
        // and the command ends below.
        date = backupDateText(refreshArchivePath(host));
        FileStream archive(refreshArchivePath(host), OpenMode::Read);
        folder = readString(archive);
    } catch (const std::bad_alloc&) {
        // Running out of memory is logged with the same message the other operations use.
        state.log.push_back(kErrorPrefix + OutOfMemoryError().message());
    } catch (const std::exception& e) {
        state.log.push_back(kErrorPrefix + std::string(e.what()));
    }
    // This covers both a failed read and an archive whose folder field is empty.
    if (folder.empty()) return;
    if (refuseRestoreFolder(state, host, folder)) return;
    const std::string text = kConfirmMadeFor + folder + kConfirmCreatedOn + date + kConfirmWarning + folder +
                             kConfirmAreYouSure;
    // No: nothing happens. Errors raised by restoreRun are not caught here and go to the caller.
    if (host.question(text) == kResultYes) restoreRun(state, host);
}

} // namespace vantrim
