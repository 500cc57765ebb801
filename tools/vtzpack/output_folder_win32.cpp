/*
 * Writes extracted files on Windows, refusing any reparse point below the output folder. begin
 * holds the output folder open, then each folder component in turn, creating missing ones. It
 * gives all the handles to a Win32PendingFile, which keeps them for its whole life, so the chain
 * can't be renamed or swapped out. The file is created exclusively, either at its name or, with
 * force, at a fresh hidden name beside it that finish moves over the target. A file dropped
 * unfinished is deleted. Paths are built as backslash-joined strings and passed to the narrow API
 * calls.
 */
#include <windows.h>

#include "formats/error.h"
#include "formats/file_stamp.h"
#include "formats/file_stream.h"
#include "formats/win32/open_file.h"
#include "formats/win32/system_error.h"
#include "tools/vtzpack/output_folder.h"

namespace vantrim::vtzpack {
namespace {

using win32::UniqueFileHandle;

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

[[noreturn]] void fail(const std::string& what, const std::string& path, DWORD error) {
    throw Error("cannot " + what + " " + quoted(path) + ": " + win32::systemErrorText(error));
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string joined(const std::string& folder, const std::string& name) {
    return !folder.empty() && isSeparator(folder.back()) ? folder + name : folder + "\\" + name;
}

bool isLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
bool isFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// Symbolic links and junctions are reparse points, and so are a few other kinds of folder.
std::string notFollowed(const std::string& path) {
    return quoted(path) + " is a symbolic link, a junction or another reparse point, which is not followed";
}

// A folder held open without delete sharing, so that nobody can rename it or put a link in its
// place while files are written below it. The handle is to the folder itself, never to what a
// reparse point names.
UniqueFileHandle holdFolder(const std::string& path) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFile open a folder, and
    // FILE_FLAG_OPEN_REPARSE_POINT opens a reparse point itself rather than what it names.
    UniqueFileHandle folder(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                        nullptr));
    if (!folder) fail("open the folder", path, GetLastError());
    return folder;
}

// The folder below a held folder, created when missing, held in turn; a reparse point (a
// symbolic link or a junction) is refused, and so is a file.
UniqueFileHandle enterFolder(const std::string& path) {
    // An existing entry is allowed here; the checks below decide whether it is a plain folder.
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        fail("create the folder", path, GetLastError());
    UniqueFileHandle folder = holdFolder(path);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(folder.get(), &info)) fail("look at the folder", path, GetLastError());
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // The folder is refused if a reparse point shows either through the held handle or in a fresh
    // look at the name.
    if (isLink(info.dwFileAttributes) || (attributes != INVALID_FILE_ATTRIBUTES && isLink(attributes)))
        throw Error(notFollowed(path));
    // Backup semantics also opens plain files, so a file under this name gets this far and is
    // refused by its attributes.
    if (!isFolder(info.dwFileAttributes)) throw Error(quoted(path) + " is not a folder");
    return folder;
}

class Win32PendingFile final : public PendingFile {
public:
    Win32PendingFile(std::vector<UniqueFileHandle> folders, const std::string& folder, const std::string& name,
                     bool replace)
        : folders_(std::move(folders)), path_(joined(folder, name)) {
        HANDLE file = INVALID_HANDLE_VALUE;
        if (replace) {
            // A name of our own beside the file; a leftover of an earlier run is left alone.
            for (int n = 1; file == INVALID_HANDLE_VALUE; ++n) {
                writing_ = joined(folder, "." + name + ".vtzpack-" + std::to_string(n));
                file = createNew(writing_);
                if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) fail("create", path_, GetLastError());
            }
        } else {
            writing_ = path_;
            file = createNew(writing_);
            // CREATE_NEW refuses an existing file even when that file appeared after the obstacle
            // check.
            if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
                throw Error(quoted(path_) + " exists; --force replaces it");
            if (file == INVALID_HANDLE_VALUE) fail("create", path_, GetLastError());
        }
        file_ = std::make_unique<FileStream>(reinterpret_cast<std::intptr_t>(file));
    }

    ~Win32PendingFile() override {
        if (!finished_) {
            file_.reset();
            // The stream is closed first, because the file was opened without sharing and could
            // not be deleted while its handle is open.
            DeleteFileA(writing_.c_str());
        }
    }

    Stream& content() override { return *file_; }
    const std::string& path() const override { return path_; }

    void finish(std::optional<std::uint32_t> stamp) override {
        if (stamp) {
            if (const std::int32_t code = setFileStamp(*file_, *stamp))
                fail("set the modification time of", path_, static_cast<DWORD>(code));
        }
        file_.reset();
        if (writing_ != path_) replace();
        // Set only after every step has succeeded, so after a failed finish the destructor still
        // deletes what was written.
        finished_ = true;
    }

private:
    // A read-only file is replaced too (--force says so); it stays read-only when the move fails.
    void replace() const {
        // MOVEFILE_REPLACE_EXISTING lets the move take the place of the current file at the name.
        if (MoveFileExA(writing_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
        DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesA(path_.c_str());
        // A read-only target makes the move fail with access denied: its read-only attribute is
        // cleared and the move tried once more, and if that also fails the old attributes are set
        // back.
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
            SetFileAttributesA(path_.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
            if (MoveFileExA(writing_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
            error = GetLastError();
            SetFileAttributesA(path_.c_str(), attributes);
        }
        fail("replace", path_, error);
    }

    // Never through a reparse point, never over an existing file.
    static HANDLE createNew(const std::string& path) {
        // Share mode 0 keeps others from opening the file while it is written, and CREATE_NEW
        // fails with ERROR_FILE_EXISTS when the name is taken.
        return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    }

    std::vector<UniqueFileHandle> folders_;
    std::string path_, writing_;
    std::unique_ptr<FileStream> file_;
    bool finished_ = false;
};

} // namespace

OutputFolder::OutputFolder(std::string path, bool force) : path_(std::move(path)), force_(force) {}

bool OutputFolder::caseInsensitive() { return true; }

std::optional<std::string> OutputFolder::obstacle(const std::vector<std::string>& parts) const {
    DWORD attributes = GetFileAttributesA(path_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;   // made new, it holds nothing
    if (!isFolder(attributes)) return quoted(path_) + " is not a folder";
    std::string path = path_;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        path = joined(path, parts[i]);
        attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
        const bool last = i + 1 == parts.size();
        if (!last && isLink(attributes)) return notFollowed(path);
        if (!last && !isFolder(attributes)) return quoted(path) + " is not a folder";
        if (last && !force_) return quoted(path) + " exists; --force replaces it";
        // Without force, any existing entry is reported as existing; with force, a folder is still
        // refused.
        if (last && isFolder(attributes)) return quoted(path) + " is a folder";
    }
    return std::nullopt;
}

void OutputFolder::create() {
    DWORD error = ERROR_SUCCESS;
    // Tries every prefix that ends at a separator, and then the whole path: "C:\a\b" tries "C:",
    // "C:\a" and "C:\a\b". Failures on existing prefixes are expected, so only the last error is
    // kept, and it is reported only if the folder still doesn't exist.
    for (std::size_t end = 0; end <= path_.size(); ++end) {
        if (end < path_.size() && !isSeparator(path_[end])) continue;
        const std::string prefix = path_.substr(0, end);
        if (!prefix.empty() && !CreateDirectoryA(prefix.c_str(), nullptr)) error = GetLastError();
    }
    const DWORD attributes = GetFileAttributesA(path_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) fail("create the folder", path_, error);
    if (!isFolder(attributes)) throw Error(quoted(path_) + " is not a folder");
}

std::unique_ptr<PendingFile> OutputFolder::begin(const std::vector<std::string>& parts) {
    std::vector<UniqueFileHandle> folders;
    // The first handle holds the output folder itself; every folder handle stays open until the
    // pending file is dropped.
    folders.push_back(holdFolder(path_));
    std::string folder = path_;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        folder = joined(folder, parts[i]);
        folders.push_back(enterFolder(folder));
    }
    // parts must hold at least one component, the file's own name.
    return std::make_unique<Win32PendingFile>(std::move(folders), folder, parts.back(), force_);
}

} // namespace vantrim::vtzpack
