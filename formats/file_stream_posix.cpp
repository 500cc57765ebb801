/*
 * Implements FileStream on POSIX descriptors. Each open mode maps to open flags, and create mode
 * first tries an exclusive create so that it can tell whether it replaced a file. Reads and writes
 * retry when a signal interrupts them. A failed read raises with the absolute path, while a failed
 * write, position or size query reports 0, and a failed seek does nothing.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "formats/error.h"
#include "formats/file_stream.h"

namespace vantrim {
namespace {

int fdOf(std::intptr_t value) { return static_cast<int>(value); }

// Turns relative paths into absolute ones for error texts: data/a.bin under /srv/setup becomes
// /srv/setup/data/a.bin. If the working directory cannot be read, the path stays as given.
std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

} // namespace

FileStream::FileStream(const std::string& path, OpenMode mode) : path_(path) {
    int flags = O_RDWR;
    switch (mode) {
    case OpenMode::Read:
    // POSIX open has no sharing flags, so held mode opens as read mode does.
    case OpenMode::Held: flags = O_RDONLY; break;
    case OpenMode::Update: break;
    case OpenMode::Create: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    }
    int fd = ::open(path.c_str(), flags | (mode == OpenMode::Create ? O_EXCL : 0) | O_CLOEXEC, 0644);
    // The exclusive create fails with EEXIST only when the name is taken. The second open then
    // truncates the existing file, and replaced_ records that it succeeded.
    if (fd < 0 && mode == OpenMode::Create && errno == EEXIST) {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
        replaced_ = fd >= 0;
    }
    if (fd < 0) {
        // errno is saved first because strerror, and getcwd in absolutePath, may change it.
        const int error = errno;
        const std::string text = std::strerror(error);
        const std::string full = absolutePath(path);
        throw Error(mode == OpenMode::Create ? cannotCreateMessage(full, text) : cannotOpenMessage(full, text),
                    static_cast<std::uint32_t>(error));
    }
    handle_ = fd;
}

FileStream::~FileStream() { ::close(fdOf(handle_)); }

void FileStream::cannotRead(std::uint32_t code, const std::string& systemText) const {
    throw Error(cannotReadMessage(absolutePath(path_), systemText), code);
}

std::size_t FileStream::read(void* buffer, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(fdOf(handle_), buffer, n);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) cannotRead(static_cast<std::uint32_t>(errno), std::strerror(errno));
    }
}

std::size_t FileStream::readAt(std::int64_t offset, void* buffer, std::size_t n) const {
    if (offset < 0) return 0;
    for (;;) {
        const ssize_t got = ::pread(fdOf(handle_), buffer, n, offset);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) cannotRead(static_cast<std::uint32_t>(errno), std::strerror(errno));
    }
}

std::size_t FileStream::write(const void* buffer, std::size_t n) {
    for (;;) {
        const ssize_t put = ::write(fdOf(handle_), buffer, n);
        if (put >= 0) return static_cast<std::size_t>(put);
        if (errno != EINTR) return 0;
    }
}

std::int64_t FileStream::position() const {
    const off_t at = ::lseek(fdOf(handle_), 0, SEEK_CUR);
    return at < 0 ? 0 : at;
}

void FileStream::seek(std::int64_t position) { ::lseek(fdOf(handle_), position < 0 ? 0 : position, SEEK_SET); }

std::int64_t FileStream::size() const {
    struct stat st {};
    return ::fstat(fdOf(handle_), &st) == 0 ? st.st_size : 0;
}

} // namespace vantrim
