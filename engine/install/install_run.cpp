#include "engine/install/install_run.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <unordered_set>

#include "base/unique_resource.h"
#include "engine/errors.h"
#include "engine/shell/file_system.h"
#include "engine/install/cabinet_pass.h"
#include "engine/install/entry_target.h"
#include "engine/install/failure_text.h"
#include "engine/install/install_check.h"
#include "engine/install/removal.h"
#include "engine/install/write_plan.h"
#include "engine/shell/shortcut.h"
#include "engine/shell/shell_folders.h"
#include "engine/install/step_log.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "formats/file_stamp.h"
#include "formats/file_stream.h"
#include "formats/archive_name.h"
#include "formats/package.h"
#include "formats/path_safety.h"
#include "formats/win32/system_error.h"

namespace vantrim {
namespace {

constexpr const char* kInstallAgain = "Install again";
constexpr const char* kUnpacking = " Unpacking compressed data .. ";
constexpr std::uint32_t kActionMask = 0xFF;
constexpr const char* kHeaderChanged =
    "The package changed while it was being installed: the cabinet's header read for the install differs from "
    "the one that was checked, and no file of it was written. Copy SETUP.EXE and SetupData.vtz to a folder on "
    "this computer's own disk and install from there.";
constexpr const char* kEntriesChanged =
    "The package changed while it was being installed: the names, actions, stamps or sizes of its files read for "
    "the install differ from those that were checked, and the install stopped before the desktop shortcut. Copy "
    "SETUP.EXE and SetupData.vtz to a folder on this computer's own disk and install from there.";

enum Action : std::uint32_t { kOverwrite = 0, kKeepAsBak = 1, kKeepExisting = 2, kAsk = 3, kNever = 4 };

// The state of one run: the sticky answers of the overwrite prompt live as long as it does.
class InstallRun {
public:
    InstallRun(InstallState& state, Host& host, const InstallOptions& options)
        : state_(state), host_(host), options_(options) {}

    void run(const std::string& packagePath, CheckedPackage* checked);

private:
    void log(const std::string& line) { logStep(state_, host_, line); }
    void installEntry(const EntryHeader& entry, Stream& cabinet);
    void writeEmptyFile(const std::string& target, const std::string& name, std::uint32_t stamp);
    void writeFile(Stream& cabinet, std::uint32_t size, const std::string& target, std::uint32_t stamp);
    void writeFile(Stream& cabinet, std::uint32_t size, FileStream& file, std::uint32_t stamp);
    void overwriteFile(Stream& cabinet, std::uint32_t size, const std::string& target, const std::string& name,
                       std::uint32_t stamp);
    bool knownFolder(const std::string& folder);
    void keepAsBak(const std::string& target, const std::string& name);
    void pace(std::chrono::steady_clock::time_point start, std::int32_t pacing);
    void createDesktopShortcut();

    InstallState& state_;
    Host& host_;
    const InstallOptions& options_;
    CabinetHeader header_;
    bool yesToAll_ = false;
    bool noToAll_ = false;
    bool backupChoice_ = true;
    // The folders found or made in this run, so that each is asked for once.
    std::unordered_set<std::string> knownFolders_;
};

void InstallRun::run(const std::string& packagePath, CheckedPackage* checked) {
    // The first pass is the check before the first deletion, so that a package that cannot be
    // installed touches nothing. When it ran before the run (and the backup), the run lets
    // window messages run at the same moments, and asks for the free space again, as the
    // archive or another program may have taken some since.
    std::unique_ptr<CheckedPackage> own;
    if (checked) {
        host_.pumpMessages();
        log(kUnpacking);
        host_.pumpMessages();
        checked->volume = options_.volumeSpace(state_.installFolder);
        if (checked->volume) requireRoom(*checked->volume, checked->need);
        // The product may have been started while the backup ran: its files are asked for
        // again right before the first deletion.
        requireFilesFree(checked->changes, packagePath);
    } else {
        own = checkInstall(packagePath, state_.installFolder, std::string(), host_, options_, false,
                           [&] { log(kUnpacking); });
        checked = own.get();
    }
    removeListed(checked->cabinet.removal, state_, host_);
    HeldPackage& package = checked->package;
    const CheckedCabinet& first = checked->cabinet;

    // The second pass writes each entry as its bytes are decoded, the decoding running ahead
    // of the writes. It reads the package through the handle that the check read, but what a
    // network share or a failing disk serves can still differ from one reading to the next:
    // every name passes the path rules again before it is written, and the pass stops where
    // what it reads is not what the first pass checked.
    EntryDigest entries;
    walkCabinet(*package.cabinetDecodedAhead(), {.onHeader =
                                         [&](const CabinetHeader& header) {
                                             requireSafeHeader(header);
                                             if (!sameHeader(header, first.header)) throw Error(kHeaderChanged);
                                             header_ = header;
                                             host_.setProgressPosition(1);
                                             host_.setProgressMin(0);
                                             host_.setProgressMax(header_.entryCount);
                                         },
                                     .onEntry = [&](const EntryHeader& entry, Stream& cabinet) {
                                         requireSafeEntry(entry);
                                         entries.add(entry);
                                         installEntry(entry, cabinet);
                                     }});
    if (entries != first.entries) throw Error(kEntriesChanged);

    createDesktopShortcut();
    host_.setInstallCaption(kInstallAgain);
}

void InstallRun::installEntry(const EntryHeader& entry, Stream& cabinet) {
    const auto start = host_.now();
    const std::uint32_t action = entry.action & kActionMask;
    const std::string target =
        entryTarget(state_.installFolder, meansInstallFolder(entry.folder) ? std::string() : entry.folder, entry.name);
    const auto lastSlash = target.rfind('\\');
    const std::string name = target.substr(lastSlash + 1);
    const std::string targetFolder = target.substr(0, lastSlash + 1);
    const std::uint32_t stamp = entry.stamp;
    const std::uint32_t size = entry.size;

    if (size == 0) {
        writeEmptyFile(target, name, stamp);
    } else {
        bool yesThisFile = false;
        if (action == kAsk) {
            if (!fileExists(target)) {
                yesThisFile = true;
            } else if (!yesToAll_ && !noToAll_) {
                const OverwriteAnswer answer = host_.askOverwrite(target, stamp);
                if (answer.result == kResultYes) yesThisFile = true;
                else if (answer.result == kResultNoToAll) noToAll_ = true;
                else if (answer.result == kResultYesToAll) yesToAll_ = true;
                backupChoice_ = answer.backup;
            }
        }
        if ((yesThisFile || yesToAll_ || (action != kAsk && action != kNever)) && !knownFolder(targetFolder)) {
            if (forceFolders(targetFolder)) knownFolders_.insert(targetFolder);
            log(" Created directory " + targetFolder);
        }
        const std::string written = " File " + name + " written successfully.";
        switch (action) {
        case kOverwrite:
            overwriteFile(cabinet, size, target, name, stamp);
            break;
        case kKeepAsBak:
            if (fileExists(target)) keepAsBak(target, name);
            writeFile(cabinet, size, target, stamp);
            log(written);
            break;
        case kKeepExisting:
            if (fileExists(target)) {
                log(" File " + name + " already exists and will NOT be overwritten.");
            } else {
                writeFile(cabinet, size, target, stamp);
                log(written);
            }
            break;
        case kAsk:
            if (!fileExists(target)) {
                writeFile(cabinet, size, target, stamp);
                log(written);
            } else if (yesThisFile || yesToAll_) {
                if (backupChoice_) keepAsBak(target, name);
                writeFile(cabinet, size, target, stamp);
                log(written);
            } else {
                log(" User declined to install " + name);
            }
            break;
        default:   // 4 and 5 to 255: no file
            break;
        }
    }
    host_.stepProgress();
    host_.pumpMessages();
    pace(start, header_.pacing);
}

void InstallRun::writeEmptyFile(const std::string& target, const std::string& name, std::uint32_t stamp) {
    const std::string targetFolder = target.substr(0, target.rfind('\\') + 1);
    if (!knownFolder(targetFolder) && forceFolders(targetFolder)) knownFolders_.insert(targetFolder);
    {
        FileStream file(target, OpenMode::Create);
        log(" Allocated empty file " + name);
    }
    requireStampSet(setFileStamp(target, stamp));
}

// Whether the folder exists, asked of the file system only until it has been found or made.
bool InstallRun::knownFolder(const std::string& folder) {
    if (knownFolders_.contains(folder)) return true;
    if (!folderExists(folder)) return false;
    knownFolders_.insert(folder);
    return true;
}

// The line of an overwritten entry says whether a file was there. Creating the file tells
// that; when it cannot be created, the line is logged as for any entry before the error.
void InstallRun::overwriteFile(Stream& cabinet, std::uint32_t size, const std::string& target, const std::string& name,
                               std::uint32_t stamp) {
    std::optional<FileStream> file;
    std::exception_ptr failure;
    try {
        file.emplace(target, OpenMode::Create);
    } catch (const Error&) {
        failure = std::current_exception();
    }
    log((file ? file->replaced() : fileExists(target)) ? " Existing file " + name + " was owerwritten"
                                                        : " File " + target + " written successfully.");
    if (failure) std::rethrow_exception(failure);
    writeFile(cabinet, size, *file, stamp);
}

// Writes the entry's bytes over any file of that name as they are decoded, and gives it its
// stamp. The stamp is set on the handle that wrote the file, so that the file is not opened
// twice.
void InstallRun::writeFile(Stream& cabinet, std::uint32_t size, const std::string& target, std::uint32_t stamp) {
    FileStream file(target, OpenMode::Create);
    writeFile(cabinet, size, file, stamp);
}

void InstallRun::writeFile(Stream& cabinet, std::uint32_t size, FileStream& file, std::uint32_t stamp) {
    for (std::int64_t left = size; left > 0;) {
        const auto bytes = cabinet.readable();
        if (bytes.empty()) throw Error(kStreamReadError);
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, bytes.size()));
        file.writeExact(bytes.data(), n);
        cabinet.seek(cabinet.position() + static_cast<std::int64_t>(n));
        left -= static_cast<std::int64_t>(n);
        host_.pumpMessages();   // a large file takes a while
    }
    requireStampSet(setFileStamp(file, stamp));
}

// The existing file becomes target + ".bak", replacing an older ".bak"; when that cannot be
// done the run stops before the original is touched, so the user's file is never lost.
void InstallRun::keepAsBak(const std::string& target, const std::string& name) {
    const std::string bak = target + ".bak";
    if (!MoveFileExA(target.c_str(), bak.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        throw Error("Unable to rename " + target + " to " + bak + ". " + win32::systemErrorText(error), error);
    }
    log(" Renamed existing file " + name + " to " + name + ".bak");
}

// Each entry takes at least P tenths of a second from its start. The wait sleeps until a
// window message arrives or the time is up, and lets the messages run, so the window stays
// alive without the processor spinning.
void InstallRun::pace(std::chrono::steady_clock::time_point start, std::int32_t pacing) {
    if (pacing <= 0) return;
    const auto deadline = start + std::chrono::milliseconds(std::int64_t{pacing} * 100);
    for (auto now = host_.now(); now < deadline; now = host_.now()) {
        host_.waitForMessages(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
        host_.pumpMessages();
    }
}

void InstallRun::createDesktopShortcut() {
    const std::string desktop = options_.desktopFolder();
    if (desktop.empty()) {
        log(" Unable to find the desktop-folder. NO ICON WAS CREATED!");
        return;
    }
    const std::string program = state_.installFolder + "\\" + header_.program;
    createShortcut(desktop + "\\" + linkFileName(header_.shortcut), program, "", "");
    log(" Created desktop icon for " + program);
    log(" Finished successfully");
}

} // namespace

InstallOptions defaultInstallOptions() {
    InstallOptions options;
    options.desktopFolder = [] {
        std::string desktop;
        desktopFolder(nullptr, desktop);
        return desktop;
    };
    return options;
}

namespace {

// Runs the step with the hourglass cursor. However it ends, the cursor is set back (and what the
// step held released) before an error is shown and logged. True when it ran through.
template <typename Step>
bool runReportingErrors(InstallState& state, Host& host, Step step) {
    std::optional<Error> failure;
    {
        host.setCursor(Cursor::Hourglass);
        const ScopeExit restoreCursor([&] { host.setCursor(Cursor::Default); });
        failure = failureOf(step);
    }
    if (!failure) return true;
    host.notice(kErrorPrefix + failure->message());
    std::string line = std::string(" ") + kErrorPrefix;
    line += failureText(failure->message(), failure->systemCode(), FailedStep::Install);
    logStep(state, host, line);
    return false;
}

} // namespace

bool installRun(const std::string& packagePath, InstallState& state, Host& host, const InstallOptions& options,
                CheckedPackage* checked) {
    return runReportingErrors(state, host, [&] { InstallRun(state, host, options).run(packagePath, checked); });
}

std::unique_ptr<CheckedPackage> checkInstallReporting(const std::string& packagePath, InstallState& state, Host& host,
                                                      const InstallOptions& options, bool withBackup) {
    std::unique_ptr<CheckedPackage> checked;
    runReportingErrors(state, host, [&] {
        checked = checkInstall(packagePath, state.installFolder, archivePathFor(host.folderText()), host, options,
                               withBackup, [&] { logStep(state, host, kUnpacking); });
    });
    return checked;
}

} // namespace vantrim
