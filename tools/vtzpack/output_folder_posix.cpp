/*
 * Writes extracted files on POSIX without following a symbolic link below the output folder.
 * obstacle predicts trouble from path strings with lstat. begin opens the output folder and then
 * each folder component with openat, relative to the previous descriptor, creating missing ones,
 * and hands the last descriptor to a PosixPendingFile. That file is created exclusively in the
 * held folder, either at its name or, with force, at a fresh hidden name that finish renames over
 * the target. A file dropped unfinished is unlinked.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/unique_resource.h"
#include "formats/error.h"
#include "formats/file_stamp.h"
#include "formats/file_stream.h"
#include "tools/vtzpack/output_folder.h"
#include "tools/vtzpack/windows1252.h"

namespace vantrim::vtzpack {
namespace {

void closeFd(int fd) { ::close(fd); }
// -1 marks no descriptor; it is also the value open and openat return on failure.
int noFd() { return -1; }
using UniqueFd = UniqueResource<int, closeFd, noFd>;

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string joined(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
    throw Error("cannot " + what + " " + quoted(path) + ": " + std::strerror(error));
}

// Opens the folder below an open folder without following a link, creating it when missing.
UniqueFd enterFolder(int parent, const std::string& name, const std::string& path) {
    // An existing entry is allowed here; whether it is a folder and not a link is decided by the
    // open below.
    if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) fail("create the folder", path, errno);
    UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        // O_NOFOLLOW makes a link fail with ELOOP, and O_DIRECTORY makes a file fail with ENOTDIR.
        if (errno == ELOOP) throw Error(quoted(path) + " is a symbolic link, which is not followed");
        if (errno == ENOTDIR) throw Error(quoted(path) + " is not a folder");
        fail("open the folder", path, errno);
    }
    return folder;
}

class PosixPendingFile final : public PendingFile {
public:
    PosixPendingFile(UniqueFd folder, std::string name, std::string path, bool replace)
        : folder_(std::move(folder)), name_(std::move(name)), path_(std::move(path)) {
        int fd = -1;
        if (replace) {
            // A name of our own beside the file; a leftover of an earlier run is left alone.
            for (int n = 1; fd < 0; ++n) {
                writing_ = "." + name_ + ".vtzpack-" + std::to_string(n);
                fd = createNew(writing_);
                if (fd < 0 && errno != EEXIST) fail("create", path_, errno);
            }
        } else {
            writing_ = name_;
            fd = createNew(writing_);
            // O_EXCL refuses an existing file even when that file appeared after the obstacle
            // check.
            if (fd < 0 && errno == EEXIST) throw Error(quoted(path_) + " exists; --force replaces it");
            if (fd < 0) fail("create", path_, errno);
        }
        file_ = std::make_unique<FileStream>(fd);
    }

    ~PosixPendingFile() override {
        if (!finished_) {
            // The stream is closed before removal, which goes by name relative to the held folder
            // descriptor, so it reaches the folder the file was created in.
            file_.reset();
            ::unlinkat(folder_.get(), writing_.c_str(), 0);
        }
    }

    Stream& content() override { return *file_; }
    const std::string& path() const override { return path_; }

    void finish(std::optional<std::uint32_t> stamp) override {
        if (stamp) {
            if (const std::int32_t code = setFileStamp(*file_, *stamp)) fail("set the modification time of", path_, code);
        }
        file_.reset();
        // rename replaces the target name in one step, so the name shows either the old file or
        // the new one, and a link at the target is itself replaced, not written through.
        if (writing_ != name_ && ::renameat(folder_.get(), writing_.c_str(), folder_.get(), name_.c_str()) != 0)
            fail("replace", path_, errno);
        // Set only after every step has succeeded; if finish throws, the destructor still removes
        // what was written.
        finished_ = true;
    }

private:
    // Never through a link, never over an existing file.
    int createNew(const std::string& name) const {
        return ::openat(folder_.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    }

    UniqueFd folder_;
    std::string name_, path_, writing_;
    std::unique_ptr<FileStream> file_;
    bool finished_ = false;
};

} // namespace

OutputFolder::OutputFolder(std::string path, bool force) : path_(std::move(path)), force_(force) {}

bool OutputFolder::caseInsensitive() { return false; }

std::optional<std::string> OutputFolder::obstacle(const std::vector<std::string>& parts) const {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return std::nullopt;   // made new, it holds nothing
    if (!S_ISDIR(st.st_mode)) return quoted(path_) + " is not a folder";
    std::string path = path_;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        path = joined(path, nativeFromWindows1252(parts[i]));
        // lstat does not follow a link; the first missing component means everything from there on
        // will be made new.
        if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
        const bool last = i + 1 == parts.size();
        if (!last && S_ISLNK(st.st_mode)) return quoted(path) + " is a symbolic link, which is not followed";
        if (!last && !S_ISDIR(st.st_mode)) return quoted(path) + " is not a folder";
        // Without force, any existing entry is reported as existing, even a folder; with force, a
        // folder is still refused.
        if (last && !force_) return quoted(path) + " exists; --force replaces it";
        if (last && S_ISDIR(st.st_mode)) return quoted(path) + " is a folder";
    }
    return std::nullopt;
}

void OutputFolder::create() {
    // The search starts at index 1 so that a leading slash gives no empty prefix: "/a/b" tries
    // "/a", then "/a/b". Existing prefixes are passed over, and the final stat decides.
    for (std::size_t end = path_.find('/', 1);; end = path_.find('/', end + 1)) {
        const std::string prefix = path_.substr(0, end);
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) fail("create the folder", prefix, errno);
        if (end == std::string::npos) break;
    }
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw Error(quoted(path_) + " is not a folder");
}

std::unique_ptr<PendingFile> OutputFolder::begin(const std::vector<std::string>& parts) {
    // Opened without O_NOFOLLOW, because the output folder may itself be a link.
    UniqueFd folder(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) fail("open the folder", path_, errno);
    std::string path = path_;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string name = nativeFromWindows1252(parts[i]);
        path = joined(path, name);
        // Each component is opened relative to the previous descriptor, so no link anywhere below
        // the output folder is walked through.
        folder = enterFolder(folder.get(), name, path);
    }
    // parts must hold at least one component, the file's own name.
    const std::string name = nativeFromWindows1252(parts.back());
    return std::make_unique<PosixPendingFile>(std::move(folder), name, joined(path, name), force_);
}

} // namespace vantrim::vtzpack
