#pragma once

#include "ThreadSync.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

// A few threads that write files while the reading thread inflates the next ones: creating, writing and
// closing a small file costs far more than inflating it, and those costs overlap across threads. The
// jobs' bytes in flight stay within a budget; the caller waits while it is spent. A failed job stops the
// rest, and what the caller sees is what one thread taking the jobs in order would have met first: the
// failure of the earliest job, once every job running has ended. With no threads, each job runs at once
// on the caller's thread.
class TWriterPool {
  public:
    static constexpr std::size_t DefaultBudget = 8u << 20;

    // min(4, cores): more threads than cores only queue for them.
    static unsigned DefaultThreads();

    TWriterPool(unsigned Threads, std::size_t Budget = DefaultBudget);
    // Waits for the jobs running; those not started are dropped.
    ~TWriterPool();
    TWriterPool(const TWriterPool&) = delete;
    TWriterPool& operator=(const TWriterPool&) = delete;

    // Runs Job, which holds Bytes of data, on a writer. Throws the earliest failure so far instead.
    void Run(std::size_t Bytes, std::function<void()> Job);
    // Waits for every job; throws the earliest failure.
    void Wait();

  private:
    struct TJob {
        std::uint64_t Number;
        std::size_t Bytes;
        std::function<void()> Job;
    };
    void Work();
    void Stop() noexcept;
    void ThrowFailure(std::unique_lock<TMutex>& lock);

    unsigned threads_;
    std::size_t budget_;
    TMutex mutex_;
    TConditionVariable changed_;
    std::deque<TJob> queue_;
    std::size_t inFlight_ = 0;
    unsigned running_ = 0;
    std::uint64_t nextNumber_ = 0;
    std::uint64_t failedNumber_ = 0;
    std::exception_ptr failure_;
    bool stopping_ = false;
    std::vector<std::thread> writers_;
};
