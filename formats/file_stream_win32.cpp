/*
 * Implements FileStream on Win32 handles. openFile maps each open mode to access rights, sharing
 * and disposition for CreateFileA, and the file stamp code uses it too. Each transfer is capped
 * below the 32-bit count limit, and a failed read raises with the full path. readAt moves the
 * handle's own file pointer under the stream's mutex.
 */
#include <windows.h>

#include <algorithm>

#include "formats/error.h"
#include "formats/file_stream.h"
#include "formats/win32/open_file.h"
#include "formats/win32/system_error.h"

namespace vantrim {
namespace win32 {

UniqueFileHandle openFile(const std::string& path, OpenMode mode) {
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
    case OpenMode::Read: access = GENERIC_READ; break;
    case OpenMode::Held: access = GENERIC_READ; share = FILE_SHARE_READ; break;
    case OpenMode::Update: break;
    // Create grants no sharing, and CREATE_ALWAYS empties an existing file or makes a new one.
    case OpenMode::Create: share = 0; disposition = CREATE_ALWAYS; break;
    }
    return UniqueFileHandle(CreateFileA(path.c_str(), access, share, nullptr, disposition,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
}

} // namespace win32

namespace {

HANDLE handleOf(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t kLargestTransfer = 1u << 30;

} // namespace

FileStream::FileStream(const std::string& path, OpenMode mode) : path_(path) {
    win32::UniqueFileHandle h = win32::openFile(path, mode);
    // After a successful CREATE_ALWAYS, GetLastError reports ERROR_ALREADY_EXISTS when a file of
    // that name was there; it is read before any other call can change it.
    replaced_ = h && mode == OpenMode::Create && GetLastError() == ERROR_ALREADY_EXISTS;
    if (!h) {
        const DWORD error = GetLastError();
        const std::string full = win32::fullPathOf(path);
        const std::string text = win32::systemErrorText(error);
        throw Error(mode == OpenMode::Create ? cannotCreateMessage(full, text) : cannotOpenMessage(full, text), error);
    }
    handle_ = reinterpret_cast<std::intptr_t>(h.release());
}

FileStream::~FileStream() { CloseHandle(handleOf(handle_)); }

void FileStream::cannotRead(std::uint32_t code, const std::string& systemText) const {
    throw Error(cannotReadMessage(win32::fullPathOf(path_), systemText), code);
}

std::size_t FileStream::read(void* buffer, std::size_t n) {
    DWORD got = 0;
    if (!ReadFile(handleOf(handle_), buffer, static_cast<DWORD>(std::min(n, kLargestTransfer)), &got, nullptr)) {
        const DWORD error = GetLastError();
        cannotRead(error, win32::systemErrorText(error));
    }
    return got;
}

std::size_t FileStream::readAt(std::int64_t offset, void* buffer, std::size_t n) const {
    // The file pointer is set and read from under a lock. A read with its offset in an
    // OVERLAPPED structure would need no lock, but Wine serves each such read through its
    // server, which all threads and processes share.
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    DWORD got = 0;
    if (offset < 0) return 0;
    // The lock keeps another readAt from moving the file pointer between the seek and the read.
    // Afterwards the pointer stands after the bytes read, so position() sees the change.
    const std::lock_guard lock(readingAt_);
    if (!SetFilePointerEx(handleOf(handle_), to, nullptr, FILE_BEGIN) ||
        !ReadFile(handleOf(handle_), buffer, static_cast<DWORD>(std::min(n, kLargestTransfer)), &got, nullptr)) {
        const DWORD error = GetLastError();
        cannotRead(error, win32::systemErrorText(error));
    }
    return got;
}

std::size_t FileStream::write(const void* buffer, std::size_t n) {
    DWORD put = 0;
    if (!WriteFile(handleOf(handle_), buffer, static_cast<DWORD>(std::min(n, kLargestTransfer)), &put, nullptr))
        return 0;
    return put;
}

std::int64_t FileStream::position() const {
    LARGE_INTEGER zero{}, at{};
    // Moving by zero from the current place gives the position without changing it; a failure
    // reads as 0.
    if (!SetFilePointerEx(handleOf(handle_), zero, &at, FILE_CURRENT)) return 0;
    return at.QuadPart;
}

void FileStream::seek(std::int64_t position) {
    LARGE_INTEGER to{};
    to.QuadPart = position < 0 ? 0 : position;
    SetFilePointerEx(handleOf(handle_), to, nullptr, FILE_BEGIN);
}

std::int64_t FileStream::size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(handle_), &size)) return 0;
    return size.QuadPart;
}

} // namespace vantrim
