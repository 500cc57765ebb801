/*
 * Writes a file under its final name plus ".new" and puts it in place only on commit. The
 * constructor creates the new file, and the caller writes through stream(). commit() then flushes
 * through the given ReplaceSteps, closes the file and moves it over the final name. Until a commit
 * succeeds, the destructor deletes the new file.
 */
#include "engine/backup/restore_check.h"

#include <windows.h>

#include "engine/backup/file_enumeration.h"
#include "engine/errors.h"
#include "engine/shell/file_system.h"
#include "engine/shell/files_in_use.h"
#include "engine/shell/own_signature.h"
#include "engine/shell/sizes.h"
#include "formats/package.h"
#include "formats/win32/open_file.h"
#include "formats/win32/system_error.h"

namespace vantrim {
namespace {

constexpr const char* kNotRestored = "The backup is not restored: ";
constexpr const char* kNothingErased = " Nothing has been erased.";
constexpr const char* kRestoreAgain = " and press \"Restore backup\" again.";

using Handle = win32::UniqueFileHandle;

void refuse(InstallState& state, Host& host, const std::string& why) {
    // The notice gets this text as it is; only the log line carries the "ERROR: " prefix.
    const std::string text = kNotRestored + why;
    state.log.push_back(kErrorPrefix + text);
    host.notice(text);
}

// Whether the folder can be deleted now: opened for deletion with every sharing, it cannot be
// while another program holds it without sharing deletion, as a program's current folder is.
DWORD folderDeletionError(const std::string& folder) {
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileA open a folder at all. OPEN_REPARSE_POINT opens a
    // link folder itself rather than its target. Only whether the open succeeded is used.
    const Handle opened(CreateFileA(folder.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr));
    return opened ? ERROR_SUCCESS : GetLastError();
}

std::string ownPackagePath(const InstallState& state) {
    // With no package folder the path is empty, and the loop in checkBeforeErase skips it.
    return state.packageFolder.empty() ? std::string() : state.packageFolder + kPackageFileName;
}

bool heldByAnother(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// Whether `path` lies in `folder` or below it, letters in either case.
bool isInside(const std::string& path, const std::string& folder) {
    std::string base = folder;
    // The trailing backslash stops "C:\App" from matching "C:\Apple\x": the first seven characters
    // "C:\Appl" differ from "C:\App\". Meanwhile "C:\APP\setup.exe" matches, since the case is
    // ignored.
    if (!base.empty() && base.back() != '\\') base += '\\';
    // Only the first base.size() characters of path are compared. The path must be longer than
    // base, so the folder itself does not count as inside.
    return path.size() > base.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(),
                                                       static_cast<int>(base.size()), base.c_str(),
                                                       static_cast<int>(base.size())) == CSTR_EQUAL;
}

} // namespace

bool checkBeforeErase(InstallState& state, Host& host, const std::string& folder, std::uint64_t room,
                      const std::optional<VolumeSpace>& volume) {
    // Each of the running program and the package file is refused when it lies inside the folder,
    // because the erase would remove it. An empty path is skipped.
    for (const std::string& own : {runningProgramPath(), ownPackagePath(state)}) {
        if (own.empty() || !isInside(own, folder)) continue;
        refuse(state, host, "\"" + own + "\" lies in \"" + folder + "\", which the restore must erase." + kNothingErased +
                                " Please copy SETUP.EXE and SetupData.vtz to another folder, start SETUP.EXE from "
                                "there" + kRestoreAgain);
        return false;
    }
    std::vector<std::string> links;
    std::vector<FileChange> files;
    std::vector<std::string> folders;
    std::uint64_t freed = 0;
    // With no volume figures, sizes are counted in units of one byte, and the room check below is
    // skipped.
    const std::uint64_t cluster = volume ? volume->clusterSize : 1;
    // A folder that does not exist has nothing to walk: the lists stay empty and freed stays 0.
    if (folderExists(folder)) {
        folders.push_back(folder);
        walkFolderTree(folder, {.file =
                                    [&](const std::string& path, std::int64_t size) {
                                        files.push_back({path, DELETE});
                                        // freed is the space the erase is expected to release,
                                        // measured in the drive's clusters. The room check adds it
                                        // to the free bytes.
                                        freed = addWithoutWrap(freed, inClusters(static_cast<std::uint64_t>(size), cluster));
                                        // A large folder takes a while to walk, so the window
                                        // keeps answering between files.
                                        host.pumpMessages();
                                    },
                                .folder = [&](const std::string& path) { folders.push_back(path); },
                                .link = [&](const std::string& path, bool) { links.push_back(path); }});
    }
    // The shell's erase may reach through a link into what it leads to, outside the folder; and
    // the backup holds no link, so the restore would lose it.
    if (!links.empty()) {
        // Only the first link found is named; the person moves it out and presses again.
        refuse(state, host, "\"" + links.front() + "\" is a link to another place, which the backup does not hold, and "
                            "the erase must not reach through it." + kNothingErased + " Please move the link out of \"" +
                            folder + "\" (what it leads to stays as it is)" + kRestoreAgain);
        return false;
    }
    // The first file that cannot be opened for deletion decides the text. A file held by another
    // program gets the close-that-program advice; any other error gets the system's text.
    if (const std::optional<FileInUse> held = firstFileInUse(files)) {
        if (held->heldByAnother())
            refuse(state, host, inUseText(*held, "the restore must erase it.") + kNothingErased + " " +
                                    closeProgramText(*held) + kRestoreAgain);
        else
            refuse(state, host, "the file \"" + held->path + "\" cannot be erased: " +
                                    win32::systemErrorText(held->error) + "." + kNothingErased);
        return false;
    }
    // The folder itself comes first, then the subfolders in the order the walk met them.
    for (const std::string& path : folders) {
        const DWORD error = folderDeletionError(path);
        if (error == ERROR_SUCCESS) continue;
        if (heldByAnother(error))
            refuse(state, host, "the folder \"" + path + "\" is in use by another program (it may be that program's "
                                "current folder), and the restore must erase it." + kNothingErased +
                                " Please close that program, or make it leave the folder," + kRestoreAgain);
        else
            refuse(state, host, "the folder \"" + path + "\" cannot be erased: " + win32::systemErrorText(error) + "." +
                                    kNothingErased);
        return false;
    }
    // Example: the archive needs 500 MB, 300 MB are free, and the folder's files take 250 MB. 550
    // is not less than 500, so the restore goes on.
    if (volume && room > addWithoutWrap(volume->freeBytes, freed)) {
        refuse(state, host, "the files of the backup need " + megabytesText(room, true) + " MB on " + volume->root +
                                ", and " + megabytesText(addWithoutWrap(volume->freeBytes, freed), false) +
                                " MB are free there" + (files.empty() ? std::string() : " with \"" + folder + "\" erased") +
                                "." + kNothingErased + " Free some space on " + volume->root + kRestoreAgain);
        return false;
    }
    return true;
}

} // namespace vantrim
