#include "formats/sync.h"

#include <gtest/gtest.h>

#include <thread>

namespace vantrim {
namespace {

// Two threads hand a turn to each other many times, each waiting for its turn with the lock and
// changing the shared count under it: a wait that returned without the lock, or a wake that was
// lost, shows as a wrong count or a run that never ends.
TEST(SyncTest, ThreadsTakeTurnsUnderTheLockWithEitherWake) {
    for (const bool wakeAll : {false, true}) {
        Mutex mutex;
        ConditionVariable changed;
        int turn = 0;
        long count = 0;
        constexpr int kRounds = 5000;
        const auto player = [&](int me) {
            for (int i = 0; i < kRounds; ++i) {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return turn == me; });
                count += me + 1;
                turn = 1 - me;
                if (wakeAll) changed.notify_all();
                else changed.notify_one();
            }
        };
        std::thread other(player, 1);
        player(0);
        other.join();
        EXPECT_EQ(count, 3L * kRounds) << (wakeAll ? "notify_all" : "notify_one");
    }
}

} // namespace
} // namespace vantrim
