// The run's workers: results in the order the jobs went in, errors at their turn, and no
// thread left when the owner goes. Portable, so that it also runs natively under
// ThreadSanitizer (scripts/tsan.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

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
