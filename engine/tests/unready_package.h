#pragma once
// A reader of the package whose reads fail as on a drive that is gone, while `unready` says so
// of the reader (its position, or a flag of the test's).
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "formats/error.h"
#include "formats/stream.h"

namespace vantrim::testing {

class UnreadyPackage final : public Stream {
public:
    UnreadyPackage(std::unique_ptr<Stream> reader, std::string path, std::function<bool(const Stream&)> unready)
        : reader_(std::move(reader)), path_(std::move(path)), unready_(std::move(unready)) {}
    std::size_t read(void* buffer, std::size_t n) override {
        if (unready_(*reader_))
            throw Error("Cannot read file \"" + path_ + "\". The device is not ready", ERROR_NOT_READY);
        return reader_->read(buffer, n);
    }
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::int64_t position() const override { return reader_->position(); }
    void seek(std::int64_t position) override { reader_->seek(position); }
    std::int64_t size() const override { return reader_->size(); }

private:
    std::unique_ptr<Stream> reader_;
    std::string path_;
    std::function<bool(const Stream&)> unready_;
};

} // namespace vantrim::testing
