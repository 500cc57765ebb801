#include <windows.h>

#include "formats/file_stamp.h"
#include "formats/win32/open_file.h"

namespace vantrim {
namespace {

// The error of a failed step; a step that fails without saying why still must not read as
// success.
std::int32_t lastErrorOfFailedStep() {
    const DWORD error = GetLastError();
    return error != 0 ? static_cast<std::int32_t>(error) : ERROR_INVALID_PARAMETER;
}

// The DOS date-time covers the years 1980 to 2107; the range is checked here rather than left
// to FileTimeToDosDateTime, which not every implementation of it checks.
std::uint32_t stampOf(HANDLE file) {
    FILETIME utc, local;
    SYSTEMTIME t;
    if (!GetFileTime(file, nullptr, nullptr, &utc) || !FileTimeToLocalFileTime(&utc, &local) ||
        !FileTimeToSystemTime(&local, &t) || t.wYear < 1980 || t.wYear > 2107)
        return kNoStamp;
    return joinStamp({t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond});
}

std::int32_t setStampOf(HANDLE file, std::uint32_t stamp) {
    FILETIME local, utc;
    if (!DosDateTimeToFileTime(static_cast<WORD>(stamp >> 16), static_cast<WORD>(stamp & 0xFFFF), &local) ||
        !LocalFileTimeToFileTime(&local, &utc) || !SetFileTime(file, nullptr, nullptr, &utc))
        return lastErrorOfFailedStep();
    return 0;
}

} // namespace

std::int32_t setFileStamp(const std::string& path, std::uint32_t stamp) {
    const win32::UniqueFileHandle file = win32::openFile(path, OpenMode::Update);
    return file ? setStampOf(file.get(), stamp) : 0;
}

std::int32_t setFileStamp(FileStream& file, std::uint32_t stamp) {
    return setStampOf(reinterpret_cast<HANDLE>(file.nativeHandle()), stamp);
}

std::uint32_t getFileStamp(const std::string& path) {
    const win32::UniqueFileHandle file = win32::openFile(path, OpenMode::Update);
    return file ? stampOf(file.get()) : 0;
}

std::uint32_t peekFileStamp(const std::string& path) {
    const win32::UniqueFileHandle file = win32::openFile(path, OpenMode::Read);
    return file ? stampOf(file.get()) : kNoStamp;
}

std::uint32_t peekFileStamp(FileStream& file) { return stampOf(reinterpret_cast<HANDLE>(file.nativeHandle())); }

} // namespace vantrim
