/*
 * Backs Mutex and ConditionVariable with the system's slim reader/writer lock and condition
 * variable, each held in place inside the object's own pointer-sized field, so nothing is created
 * or freed. Waits release and retake the lock in exclusive mode (flag 0), which matches lock().
 */
#include <windows.h>

#include "formats/sync.h"

namespace vantrim {
namespace {

// Each system type must be exactly one pointer wide, or the casts onto the fields would reach past
// them.
static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));

SRWLOCK* srwLock(void*& lock) { return reinterpret_cast<SRWLOCK*>(&lock); }

} // namespace

void Mutex::lock() { AcquireSRWLockExclusive(srwLock(lock_)); }
void Mutex::unlock() { ReleaseSRWLockExclusive(srwLock(lock_)); }

void ConditionVariable::wait(std::unique_lock<Mutex>& lock) {
    SleepConditionVariableSRW(reinterpret_cast<CONDITION_VARIABLE*>(&variable_), srwLock(lock.mutex()->lock_), INFINITE, 0);
}
void ConditionVariable::waitAtMost(std::unique_lock<Mutex>& lock, std::chrono::milliseconds timeout) {
    SleepConditionVariableSRW(reinterpret_cast<CONDITION_VARIABLE*>(&variable_), srwLock(lock.mutex()->lock_),
                              static_cast<DWORD>(timeout.count()), 0);
}
void ConditionVariable::notify_one() { WakeConditionVariable(reinterpret_cast<CONDITION_VARIABLE*>(&variable_)); }
void ConditionVariable::notify_all() { WakeAllConditionVariable(reinterpret_cast<CONDITION_VARIABLE*>(&variable_)); }

} // namespace vantrim
