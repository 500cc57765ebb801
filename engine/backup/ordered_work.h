#pragma once
// A few worker threads owned by one backup or restore run. The run hands them jobs in order
// and takes the results back in the same order, each when it is ready for it; whatever the
// results say reaches the window from the run's own thread, never from a worker.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrim {

// How many workers a run has, and how many bytes its jobs may hold in memory while they wait
// to be taken (a job larger than that still runs, alone).
struct WorkLimits {
    unsigned threads = 0;   // 0: as many as the machine has cores
    std::int64_t budget = std::int64_t{64} << 20;

    unsigned workerCount() const;
    // The workers of a run whose own thread is busy all the time too (the restore writing
    // files): one core is left to it, so that its thread, which all the others wait for, does
    // not wait for a core. A count given is taken as it is.
    WorkLimits besideBusyThread() const;
    // How many jobs may be handed out ahead of the one the run waits for: enough for the other
    // workers to go on with the small files after a large one while it is still being done
    // (the budget, not this count, bounds the memory they hold).
    std::size_t jobsAhead() const { return 32 * std::size_t{workerCount()} + 4; }
    // How many working buffers a run keeps for reuse between jobs.
    std::size_t buffersKept() const { return 4 * std::size_t{workerCount()} + 4; }
};

class WorkerThreads {
public:
    explicit WorkerThreads(unsigned count);
    // Drops the jobs not begun, tells the running ones to stop early, and joins every thread:
    // no worker outlives its owner, on any path out of the run.
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    void post(std::function<void()> job);
    // Set once the owner goes: a long job may give up (its result is not taken).
    const std::atomic<bool>& stopping() const { return stopping_; }

private:
    void work();
    void stopAndJoin() noexcept;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

// Jobs whose results come back in the order the jobs went in.
template <typename Result>
class OrderedWork {
public:
    explicit OrderedWork(unsigned threads) : workers_(threads) {}

    void submit(std::function<Result()> job) {
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
        results_.push_back(task->get_future());
        workers_.post([task] { (*task)(); });
    }
    // Waits for the oldest job not taken yet; raises what the job raised.
    Result take() {
        std::future<Result> next = std::move(results_.front());
        results_.pop_front();
        return next.get();
    }
    bool frontReady() const {
        return results_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    bool empty() const { return results_.empty(); }
    const std::atomic<bool>& stopping() const { return workers_.stopping(); }

private:
    std::deque<std::future<Result>> results_;
    WorkerThreads workers_;   // declared last, so its threads are joined first
};

} // namespace vantrim
