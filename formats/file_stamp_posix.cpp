/*
 * Reads and sets a file's modification time as a stamp on POSIX, through a descriptor that each
 * path call opens itself or that an open FileStream lends. stampOf joins the local calendar
 * fields; setStampOf splits a stamp, checks it and converts it back with mktime.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "base/unique_resource.h"
#include "formats/file_stamp.h"
#include "formats/file_stream.h"
#include "formats/stamp.h"

namespace vantrim {
namespace {

void closeFd(int fd) { ::close(fd); }
int noFd() { return -1; }
using UniqueFd = UniqueResource<int, closeFd, noFd>;

std::uint32_t stampOf(int fd) {
    struct stat st {};
    std::tm tm{};
    if (::fstat(fd, &st) != 0 || !::localtime_r(&st.st_mtime, &tm)) return kNoStamp;
    const int year = tm.tm_year + 1900;
    if (year < 1980 || year > 2107) return kNoStamp;
    return joinStamp({year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

std::int32_t setStampOf(int fd, std::uint32_t stamp) {
    const StampFields f = splitStamp(stamp);
    // Fields out of range are refused here because mktime would carry them into the next field,
    // turning month 13 into January of the next year.
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31 || f.hour > 23 || f.minute > 59 || f.second > 59)
        return EINVAL;
    std::tm tm;
    fillCalendarTime(f, tm);
    const std::time_t when = std::mktime(&tm);
    if (when == static_cast<std::time_t>(-1)) return EINVAL;
    // UTIME_OMIT leaves the access time as it was; the modification time gets whole seconds.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    return ::futimens(fd, times) == 0 ? 0 : errno;
}

} // namespace

std::int32_t setFileStamp(const std::string& path, std::uint32_t stamp) {
    const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    return fd ? setStampOf(fd.get(), stamp) : 0;
}

std::int32_t setFileStamp(FileStream& file, std::uint32_t stamp) {
    return setStampOf(static_cast<int>(file.nativeHandle()), stamp);
}

std::uint32_t getFileStamp(const std::string& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    // Opens for reading and writing, so a file that cannot be opened for writing yields 0 rather
    // than its stamp.
    return fd ? stampOf(fd.get()) : 0;
}

std::uint32_t peekFileStamp(const std::string& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd ? stampOf(fd.get()) : kNoStamp;
}

std::uint32_t peekFileStamp(FileStream& file) { return stampOf(static_cast<int>(file.nativeHandle())); }

} // namespace vantrim
