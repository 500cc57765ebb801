#pragma once
// A few worker threads owned by one backup or restore run. The run hands them jobs in order
// and takes the results back in the same order, each when it is ready for it; whatever the
// results say reaches the window from the run's own thread, never from a worker.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "formats/sync.h"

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
    // The same for the backup, which hands out files only as it takes results: while it waits
    // for a large file the other workers have only these, so it hands out more. (The check and
    // the restore hand out records as they walk the archive, up to the budget.)
    std::size_t filesAhead() const { return 256 * std::size_t{workerCount()} + 4; }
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

    Mutex mutex_;
    ConditionVariable wake_;
    std::deque<std::function<void()>> jobs_;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

// Jobs whose results come back in the order the jobs went in. Each job runs once, on a worker
// or, for a job that may be run there, on the thread that takes the results while it would
// otherwise wait.
template <typename Result>
class OrderedWork {
public:
    explicit OrderedWork(unsigned threads) : workers_(threads) {}

    // helpable: the taking thread may run the job itself (keep such jobs short: meanwhile it
    // does nothing else).
    void submit(std::function<Result()> job, bool helpable = false) {
        auto entry = std::make_shared<Job>(std::move(job), helpable, *this);
        jobs_.push_back(entry);
        workers_.post([entry] { entry->run(); });
    }
    // Waits for the oldest job not taken yet; raises what the job raised. A helpable job that
    // no worker has begun is run here.
    Result take() {
        std::shared_ptr<Job> next = std::move(jobs_.front());
        jobs_.pop_front();
        if (next->helpable) next->run();
        {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [&] { return next->ready; });
        }
        if (next->failure) std::rethrow_exception(next->failure);
        return std::move(*next->result);
    }
    // Runs the helpable jobs that no worker has begun, oldest first, until the oldest job's
    // result is ready or none is left to run.
    void helpUntilFrontReady() {
        for (const std::shared_ptr<Job>& job : jobs_) {
            if (frontReady()) return;
            if (job->helpable) job->run();
        }
    }
    bool frontReady() const {
        const std::lock_guard lock(mutex_);
        return jobs_.front()->ready;
    }
    // Waits at most `timeout` for the oldest job's result; returns whether it is ready.
    bool waitFrontReady(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        const std::shared_ptr<Job>& front = jobs_.front();
        return done_.wait_for(lock, timeout, [&] { return front->ready; });
    }
    bool empty() const { return jobs_.empty(); }
    const std::atomic<bool>& stopping() const { return workers_.stopping(); }

private:
    struct Job {
        Job(std::function<Result()> job, bool helpable, OrderedWork& owner)
            : task(std::move(job)), helpable(helpable), owner(owner) {}
        // By whichever thread comes first; what the job raises goes to its result.
        void run() {
            if (begun.exchange(true)) return;
            try {
                result.emplace(task());
            } catch (...) {
                failure = std::current_exception();
            }
            {
                const std::lock_guard lock(owner.mutex_);
                ready = true;
            }
            owner.done_.notify_all();
        }
        std::function<Result()> task;
        std::optional<Result> result;
        std::exception_ptr failure;
        const bool helpable;
        OrderedWork& owner;
        std::atomic<bool> begun{false};
        bool ready = false;   // under the owner's lock
    };

    // A job's end is told to the taking thread under this lock.
    mutable Mutex mutex_;
    ConditionVariable done_;
    std::deque<std::shared_ptr<Job>> jobs_;
    WorkerThreads workers_;   // declared last, so its threads are joined first
};

} // namespace vantrim
