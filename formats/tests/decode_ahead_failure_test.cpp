#include <gtest/gtest.h>
#include <zlib.h>

#include <system_error>
#include <thread>

#include "formats/decode_ahead_stream.h"
#include "formats/deflate.h"
#include "formats/inflate_stream.h"
#include "formats/memory_stream.h"
#include "formats/restart_points.h"
#include "formats/tests/error_of.h"
#include "formats/tests/test_streams.h"

// What the decoding threads of a stream decoded ahead meet besides bad data: a thread that the
// system will not start, and a source that the system cannot read.
namespace vantrim {
namespace {

using testing::deflatedInPieces;
using testing::errorOf;
using testing::mixedBytes;

constexpr std::int64_t kSpan = 64 * 1024;
const std::string kReadError = "Cannot read file \"E:\\SetupData.vtz\". The device is not ready";

// The package's bytes, from the cabinet's start on; reads fail once they reach `failFrom`, as
// on a drive that is gone.
class FailingSource final : public Stream {
public:
    FailingSource(const std::string& bytes, std::int64_t failFrom) : bytes_(bytes), failFrom_(failFrom) {}

    std::size_t read(void* buffer, std::size_t n) override {
        if (bytes_.position() + static_cast<std::int64_t>(n) > failFrom_) throw Error(kReadError, 21);
        return bytes_.read(buffer, n);
    }
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::int64_t position() const override { return bytes_.position(); }
    void seek(std::int64_t position) override { bytes_.seek(position); }
    std::int64_t size() const override { return bytes_.size(); }

private:
    MemoryStream bytes_;
    std::int64_t failFrom_;
};

struct Stream3 {
    std::string original = mixedBytes(2000000, 7);
    // Sync flushes keep the history, so that segments decoded without it fail and the stream
    // decodes again from the end of the segment before.
    std::string historyAcross;
    std::string plain;
    RestartPoints points{128 * 1024, 1000};

    Stream3() {
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < original.size(); at += 100000) pieces.push_back(original.substr(at, 100000));
        historyAcross = deflatedInPieces(pieces, 5, Z_SYNC_FLUSH);
        plain = deflatedInPieces({original}, 5, Z_NO_FLUSH);
        MemoryStream source(plain);
        InflateStream(source, &points).finish();
    }
};

std::string readAll(Stream& in) {
    std::string got;
    char chunk[70000];
    for (std::size_t n; (n = in.read(chunk, sizeof chunk)) > 0;) got.append(chunk, n);
    return got;
}

// Starts threads as std::thread does, but for the `failing`-th call (from 0), which fails as
// a system out of threads does.
DecodeAheadStream::StartThread failingStart(int failing, int& calls) {
    return [failing, &calls](std::function<void()> work) {
        if (calls++ == failing) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(work));
    };
}

// A thread that cannot be started fails the stream with a message, and the threads started
// before it are stopped and joined: the program does not end through std::terminate (which
// a joinable thread left behind would call), and nothing is left running.
TEST(DecodeAheadStream, AThreadThatCannotStartFailsTheStream) {
    const Stream3 s;
    const auto open = [&](const std::string& bytes) {
        return [&bytes] { return std::make_unique<MemoryStream>(bytes); };
    };
    const std::string start = "Cannot start a thread to decode the compressed data: ";
    for (const int failing : {0, 1, 2}) {
        SCOPED_TRACE(failing);
        int calls = 0;
        const std::string between =
            errorOf([&] { DecodeAheadStream in(open(s.plain), s.points, 3, failingStart(failing, calls)); });
        EXPECT_EQ(between.rfind(start, 0), 0u) << between;
        EXPECT_GT(between.size(), start.size());   // the system's reason follows
        calls = 0;
        const std::string synced =
            errorOf([&] { DecodeAheadStream in(open(s.plain), nullptr, 3, kSpan, failingStart(failing, calls)); });
        EXPECT_EQ(synced.rfind(start, 0), 0u) << synced;
    }
    // The threads that decode again from the end of a segment: the first decoding starts its
    // two threads, the next start fails. The stream stays failed, with the same error.
    int calls = 0;
    DecodeAheadStream in(open(s.historyAcross), nullptr, 2, kSpan, failingStart(2, calls));
    const std::string again = errorOf([&] { readAll(in); });
    EXPECT_EQ(again.rfind(start, 0), 0u) << again;
    EXPECT_EQ(errorOf([&] { readAll(in); }), again);
    EXPECT_EQ(calls, 3);
}

// A source that the system cannot read fails the stream with the system's error, after the
// bytes decoded before it: the data is not blamed for it. On either kind of segments, and with
// a decoding that starts again from a segment's end.
TEST(DecodeAheadStream, ASourceThatCannotBeReadFailsWithItsOwnError) {
    const Stream3 s;
    const struct {
        const char* name;
        const std::string& bytes;
        bool between;   // between restart points, else between sync points
    } cases[] = {
        {"between restart points", s.plain, true},
        {"between sync points", s.plain, false},
        {"decoded again across a segment's end", s.historyAcross, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t failFrom = static_cast<std::int64_t>(c.bytes.size() / 2);
        const DecodeAheadStream::OpenSource open = [&] { return std::make_unique<FailingSource>(c.bytes, failFrom); };
        std::unique_ptr<DecodeAheadStream> in = c.between ? std::make_unique<DecodeAheadStream>(open, s.points, 2)
                                                          : std::make_unique<DecodeAheadStream>(open, nullptr, 2, kSpan);
        std::string got;
        EXPECT_EQ(errorOf([&] {
                      char chunk[70000];
                      for (std::size_t n; (n = in->read(chunk, sizeof chunk)) > 0;) got.append(chunk, n);
                  }),
                  kReadError);
        EXPECT_TRUE(got == s.original.substr(0, got.size()));
    }
}

} // namespace
} // namespace vantrim
