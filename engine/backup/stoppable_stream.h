#pragma once
// A source that reads through to another one until its owner stops the work, then raises: a
// worker deflating or inflating a large file gives up at the next read instead of holding the
// run's end back until the file is done.
#include <atomic>

#include "formats/error.h"
#include "formats/stream.h"

namespace vantrim {

class StoppableSource final : public Stream {
public:
    StoppableSource(Stream& source, const std::atomic<bool>& stopping) : source_(source), stopping_(stopping) {}

    std::size_t read(void* buffer, std::size_t n) override {
        if (stopping_) throw Error("Stopped");
        return source_.read(buffer, n);
    }
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::int64_t position() const override { return source_.position(); }
    void seek(std::int64_t position) override { source_.seek(position); }
    std::int64_t size() const override { return source_.size(); }
    std::span<const std::uint8_t> readable() override {
        if (stopping_) throw Error("Stopped");
        return source_.readable();
    }

private:
    Stream& source_;
    const std::atomic<bool>& stopping_;
};

} // namespace vantrim
