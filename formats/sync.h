#pragma once
// The lock and the condition variable that the threads of a run share. On Windows they are the
// system's slim reader/writer lock and condition variable, which wait and wake without a kernel
// object: the C++ library's own (over winpthreads) wait and wake through a semaphore, a trip to
// the kernel each time, and under Wine a trip to its server, the one that also serves every file
// the install creates. Elsewhere they are the C++ library's. Both work with std::unique_lock and
// std::lock_guard; a wait may return without a wake, so a condition is always waited for in a
// loop (as the predicate forms do).
#include <chrono>
#include <mutex>

#ifndef _WIN32
#include <condition_variable>
#endif

namespace vantrim {

#ifdef _WIN32

class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    void unlock();

private:
    friend class ConditionVariable;
    void* lock_ = nullptr;   // an SRWLOCK, unlocked when zero
};

class ConditionVariable {
public:
    ConditionVariable() = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

    void wait(std::unique_lock<Mutex>& lock);
    template <typename Predicate>
    void wait(std::unique_lock<Mutex>& lock, Predicate done) {
        while (!done()) wait(lock);
    }
    // Waits until `done` holds or the time is up; returns `done`.
    template <typename Predicate>
    bool wait_for(std::unique_lock<Mutex>& lock, std::chrono::milliseconds timeout, Predicate done) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return done();
            waitAtMost(lock, left);
        }
        return true;
    }
    void notify_one();
    void notify_all();

private:
    void waitAtMost(std::unique_lock<Mutex>& lock, std::chrono::milliseconds timeout);
    void* variable_ = nullptr;   // a CONDITION_VARIABLE, with no waiter when zero
};

#else

using Mutex = std::mutex;
using ConditionVariable = std::condition_variable;

#endif

} // namespace vantrim
