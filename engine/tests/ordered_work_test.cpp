// The run's workers: results in the order the jobs went in, errors at their turn, and no
// thread left when the owner goes. Portable, so that it also runs natively under
// ThreadSanitizer (scripts/tsan.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/backup/buffer_shelf.h"
#include "engine/backup/ordered_work.h"
#include "formats/deflate.h"
#include "formats/memory_stream.h"

namespace vantrim::testing {
namespace {

// Text that deflates to a size of its own for each n.
std::string textOf(int n) {
    std::string s;
    for (int i = 0; i < 200 + (n * 37) % 900; ++i) s += std::to_string(i * n % 97) + (i % 5 ? " " : "\n");
    return s;
}

std::string deflated(const std::string& text) {
    MemoryStream in(text), out;
    deflateWholeStream(in, out);
    return out.text();
}

// The taking thread can wait for the oldest result a while at a time, doing other work between.
TEST(OrderedWork, AWaitForTheOldestResultEndsWithItOrWithItsTime) {
    OrderedWork<int> work(2);
    std::atomic<bool> release{false};
    work.submit([&] {
        while (!release) std::this_thread::yield();
        return 1;
    });
    work.submit([] { return 2; });
    EXPECT_FALSE(work.waitFrontReady(std::chrono::milliseconds(30)));   // the second is ready, not the first
    release = true;
    EXPECT_TRUE(work.waitFrontReady(std::chrono::minutes(1)));
    EXPECT_EQ(work.take(), 1);
    EXPECT_TRUE(work.waitFrontReady(std::chrono::minutes(1)));
    EXPECT_EQ(work.take(), 2);
}

TEST(OrderedWork, ResultsComeBackInTheOrderTheJobsWentIn) {
    for (const unsigned threads : {1u, 2u, 4u, 8u}) {
        SCOPED_TRACE(threads);
        OrderedWork<std::string> work(threads);
        for (int n = 0; n < 300; ++n) work.submit([n] { return deflated(textOf(n)); });
        for (int n = 0; n < 300; ++n) ASSERT_EQ(work.take(), deflated(textOf(n))) << n;
        EXPECT_TRUE(work.empty());
    }
}

TEST(OrderedWork, AJobsErrorComesBackAtItsTurn) {
    OrderedWork<int> work(4);
    for (int n = 0; n < 10; ++n)
        work.submit([n] {
            if (n == 5) throw std::runtime_error("job five failed");
            return n * n;
        });
    for (int n = 0; n < 5; ++n) EXPECT_EQ(work.take(), n * n);
    try {
        work.take();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "job five failed");
    }
    EXPECT_EQ(work.take(), 36);   // the jobs after it went on
}

TEST(OrderedWork, TheOwnerGoingStopsTheRunningJobsAndJoinsEveryWorker) {
    std::atomic<int> running{0}, begun{0};
    {
        OrderedWork<int> work(3);
        for (int n = 0; n < 50; ++n)
            work.submit([&, &stopping = work.stopping()] {
                ++begun;
                ++running;
                while (!stopping) std::this_thread::yield();   // a long job that gives up when told
                --running;
                return 0;
            });
        while (begun < 3) std::this_thread::yield();
    }   // no result taken: the run ends early
    EXPECT_EQ(running, 0);   // every worker finished its job before the owner went
    EXPECT_EQ(begun, 3);     // the jobs not begun were dropped
}

TEST(OrderedWork, AsManyWorkersAsAskedOrAsTheMachineHasCores) {
    EXPECT_EQ((WorkLimits{3, 1}.workerCount()), 3u);
    const unsigned cores = std::thread::hardware_concurrency();
    EXPECT_EQ(WorkLimits{}.workerCount(), cores > 0 ? cores : 1u);
}

// The taking thread runs the helpable jobs that no worker has begun while it waits for the
// oldest one: every job runs once, on one thread, and the results still come back in order.
TEST(OrderedWork, TheTakingThreadRunsHelpableJobsWhileItWaits) {
    const std::thread::id taker = std::this_thread::get_id();
    std::atomic<bool> release{false};
    std::atomic<int> runs[8] = {};
    std::thread::id ranOn[8];
    {
        OrderedWork<int> work(1);
        // The one worker holds the first job until the taking thread has run the others.
        work.submit([&] {
            while (!release) std::this_thread::yield();
            ++runs[0];
            ranOn[0] = std::this_thread::get_id();
            return 0;
        });
        for (int n = 1; n < 8; ++n)
            work.submit(
                [&, n] {
                    ++runs[n];
                    ranOn[n] = std::this_thread::get_id();
                    if (n == 7) release = true;
                    return n * 10;
                },
                n % 2 == 1 || n == 7);   // 1, 3, 5 and 7 may be run by the taking thread
        work.helpUntilFrontReady();
        for (int n = 0; n < 8; ++n) EXPECT_EQ(work.take(), n * 10) << n;
        EXPECT_TRUE(work.empty());
    }
    for (int n = 0; n < 8; ++n) EXPECT_EQ(runs[n], 1) << n;
    EXPECT_NE(ranOn[0], taker);
    for (const int n : {1, 3, 5, 7}) EXPECT_EQ(ranOn[n], taker) << n;
    for (const int n : {2, 4, 6}) EXPECT_NE(ranOn[n], taker) << n;
}

TEST(OrderedWork, AJobRunsOnceWhoeverComesFirst) {
    for (const unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(threads);
        std::atomic<int> runs[200] = {};
        OrderedWork<int> work(threads);
        for (int n = 0; n < 200; ++n)
            work.submit([&, n] { return ++runs[n] * 1000 + n; }, true);
        for (int n = 0; n < 200; ++n) {
            if (n % 3 == 0) work.helpUntilFrontReady();
            ASSERT_EQ(work.take(), 1000 + n) << n;
        }
        for (int n = 0; n < 200; ++n) EXPECT_EQ(runs[n], 1) << n;
    }
}

// The memory lent again: a buffer given back comes back empty with its memory, as long as the
// buffers kept stay within the count and the bytes given.
TEST(BufferShelf, KeepsBuffersWithinItsCountAndBytes) {
    BufferShelf shelf(2, 300000);
    auto a = shelf.lend(), b = shelf.lend(), c = shelf.lend();
    const std::string kilobytes(100000, 'k');
    for (auto* buffer : {a.get(), b.get(), c.get()}) buffer->write(kilobytes.data(), kilobytes.size());
    MemoryStream* first = a.get();
    MemoryStream* second = b.get();
    shelf.giveBack(std::move(a));
    shelf.giveBack(std::move(b));
    shelf.giveBack(std::move(c));   // a third is not kept
    auto again = shelf.lend();
    EXPECT_EQ(again.get(), second);   // the last one given back comes first
    EXPECT_EQ(again->size(), 0);
    EXPECT_GE(again->capacity(), 100000);
    EXPECT_EQ(shelf.lend().get(), first);

    // A buffer whose memory would take the shelf past its bytes is let go.
    auto large = std::make_unique<MemoryStream>();
    const std::string more(400000, 'm');
    large->write(more.data(), more.size());
    shelf.giveBack(std::move(large));
    auto fresh = shelf.lend();
    EXPECT_EQ(fresh->capacity(), 0);
}

// A run whose own thread works all the time (the restore writing files) leaves it a core: one
// worker fewer than the machine's cores, at least one; a count given stays as it is.
TEST(WorkLimits, ARunsBusyThreadIsLeftACore) {
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    EXPECT_EQ(WorkLimits{}.besideBusyThread().workerCount(), cores > 1 ? cores - 1 : 1u);
    for (const unsigned given : {1u, 2u, 3u, 8u}) EXPECT_EQ(WorkLimits{given}.besideBusyThread().workerCount(), given);
    EXPECT_EQ((WorkLimits{0, 12345}.besideBusyThread().budget), 12345);
}

} // namespace
} // namespace vantrim::testing
