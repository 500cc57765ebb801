#pragma once
// A byte stream bound to one open file; positions and sizes are 64-bit.
#include <cstdint>
#include <string>

#include "formats/stream.h"
#include "formats/sync.h"

namespace vantrim {

// read:   read only,    others may read and write, the file must exist.
// held:   read only,    others may only read (no writing, renaming or deleting while it is
//         open), the file must exist.
// update: read + write, others may read and write, the file must exist, not truncated.
// create: read + write, no sharing, created or truncated to 0 bytes.
enum class OpenMode { Read, Held, Update, Create };

class FileStream final : public Stream {
public:
    // Fails with "Cannot open file "<full path>". <system text>" (read, update) or
    // "Cannot create file "<full path>". <system text>" (create).
    FileStream(const std::string& path, OpenMode mode);
    // Takes over a file that the caller opened itself (a handle on Windows, a descriptor
    // elsewhere), for a caller that needs open flags of its own; the path names it in errors.
    explicit FileStream(std::intptr_t nativeHandle, std::string path = {})
        : handle_(nativeHandle), path_(std::move(path)) {}
    ~FileStream() override;

    // A read that the system refuses (a drive or share gone, a locked range) fails with
    // "Cannot read file "<full path>". <system text>": it is no end of the file.
    std::size_t read(void* buffer, std::size_t n) override;
    std::size_t write(const void* buffer, std::size_t n) override;
    std::int64_t position() const override;
    void seek(std::int64_t position) override;
    std::int64_t size() const override;
    bool readsAt() const override { return true; }
    std::size_t readAt(std::int64_t offset, void* buffer, std::size_t n) const override;

    // The system's handle (Windows) or descriptor, for operations on the open file.
    std::intptr_t nativeHandle() const { return handle_; }
    // Create only: a file of that name was there, and was emptied.
    bool replaced() const { return replaced_; }

private:
    [[noreturn]] void cannotRead(std::uint32_t code, const std::string& systemText) const;

    std::intptr_t handle_;   // the system's file handle or descriptor
    std::string path_;       // as given, for the errors
    bool replaced_ = false;
    mutable Mutex readingAt_;   // one read at an offset at a time where the system needs it
};

// The texts of the open errors, filled with a full path and the system's text.
std::string cannotOpenMessage(const std::string& fullPath, const std::string& systemText);
std::string cannotCreateMessage(const std::string& fullPath, const std::string& systemText);
std::string cannotReadMessage(const std::string& fullPath, const std::string& systemText);

} // namespace vantrim
