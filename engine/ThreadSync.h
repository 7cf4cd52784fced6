#pragma once

#include <condition_variable>
#include <mutex>

// The lock and the condition variable of the threads that read, inflate and write. On Windows they are
// the system's slim reader/writer lock and condition variable: the C++ library's (winpthreads) ask the
// kernel, which under Wine is a server round trip, for every lock taken while held and every wake, and
// such hand-overs come per file. Elsewhere they are the standard ones, which ThreadSanitizer knows.
#ifdef _WIN32
class TMutex {
  public:
    TMutex() = default;
    TMutex(const TMutex&) = delete;
    TMutex& operator=(const TMutex&) = delete;
    void lock() noexcept;
    bool try_lock() noexcept;
    void unlock() noexcept;

  private:
    friend class TConditionVariable;
    void* lock_ = nullptr; // an SRWLOCK, which SRWLOCK_INIT makes all zero
};

class TConditionVariable {
  public:
    TConditionVariable() = default;
    TConditionVariable(const TConditionVariable&) = delete;
    TConditionVariable& operator=(const TConditionVariable&) = delete;
    void notify_one() noexcept;
    void notify_all() noexcept;
    void wait(std::unique_lock<TMutex>& Lock) noexcept;
    template <class Ready> void wait(std::unique_lock<TMutex>& Lock, Ready ready) {
        while (!ready())
            wait(Lock);
    }

  private:
    void* variable_ = nullptr; // a CONDITION_VARIABLE, which CONDITION_VARIABLE_INIT makes all zero
};
#else
using TMutex = std::mutex;
using TConditionVariable = std::condition_variable;
#endif
