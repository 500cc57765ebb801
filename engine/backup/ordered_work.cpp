/*
 * Sizes a run's worker pool and runs the pool. post queues a job under the lock and wakes one
 * thread, and each thread takes jobs from the front in posting order. stopAndJoin, used by the
 * destructor and by a failed constructor, empties the queue before it wakes every thread.
 */
#include "engine/backup/ordered_work.h"

#include <algorithm>

namespace vantrim {

unsigned WorkLimits::workerCount() const {
    if (threads > 0) return threads;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

WorkLimits WorkLimits::besideBusyThread() const {
    WorkLimits beside = *this;
    // With an automatic count on 8 cores this gives 7 workers. On one core max(1, 2) - 1 still
    // gives 1, so a run never has zero workers.
    if (threads == 0) beside.threads = std::max(workerCount(), 2u) - 1;
    return beside;
}

WorkerThreads::WorkerThreads(unsigned count) {
    threads_.reserve(count);
    try {
        for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
    } catch (...) {
        // A thread that cannot be made: the ones made so far are stopped and joined.
        stopAndJoin();
        throw;
    }
}

WorkerThreads::~WorkerThreads() { stopAndJoin(); }

void WorkerThreads::stopAndJoin() noexcept {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void WorkerThreads::post(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerThreads::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Stopping wins over any job still queued, so a woken thread leaves without starting
            // more work.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();   // a packaged task: what it raises goes to its result
    }
}

} // namespace vantrim
