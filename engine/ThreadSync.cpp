/*
 * Implements the Windows lock and condition variable by passing each call to the system's, which
 * live inside the objects' own pointer members.
 */
#include "ThreadSync.h"

#include <windows.h>

// The casts below treat a void* as the system's structure, which holds only while both have the
// same size.
static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));

namespace {

PSRWLOCK Srw(void*& lock) {
    return reinterpret_cast<PSRWLOCK>(&lock);
}

PCONDITION_VARIABLE Variable(void*& variable) {
    return reinterpret_cast<PCONDITION_VARIABLE>(&variable);
}

} // namespace

// Not recursive: a thread that locks again while holding it deadlocks.
void TMutex::lock() noexcept {
    AcquireSRWLockExclusive(Srw(lock_));
}

bool TMutex::try_lock() noexcept {
    return TryAcquireSRWLockExclusive(Srw(lock_)) != 0;
}

void TMutex::unlock() noexcept {
    ReleaseSRWLockExclusive(Srw(lock_));
}

void TConditionVariable::notify_one() noexcept {
    WakeConditionVariable(Variable(variable_));
}

void TConditionVariable::notify_all() noexcept {
    WakeAllConditionVariable(Variable(variable_));
}

void TConditionVariable::wait(std::unique_lock<TMutex>& Lock) noexcept {
    // With no time-out it returns only when woken (or spuriously, which the callers' loops allow for).
    SleepConditionVariableSRW(Variable(variable_), Srw(Lock.mutex()->lock_), INFINITE, 0);
}
