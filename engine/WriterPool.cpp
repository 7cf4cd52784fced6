#include "WriterPool.h"

#include <algorithm>

unsigned TWriterPool::DefaultThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

TWriterPool::TWriterPool(unsigned Threads, std::size_t Budget) : threads_(Threads), budget_(Budget) {}

TWriterPool::~TWriterPool() {
    Stop();
}

void TWriterPool::Stop() noexcept {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    changed_.notify_all();
    for (std::thread& writer : writers_)
        writer.join();
    writers_.clear();
}

void TWriterPool::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return;
        TJob job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        std::exception_ptr error;
        try {
            job.Job();
        } catch (...) {
            error = std::current_exception();
        }
        // The job's data goes before its bytes leave the budget.
        job.Job = nullptr;
        lock.lock();
        --running_;
        inFlight_ -= job.Bytes;
        if (error && (!failure_ || job.Number < failedNumber_)) {
            failure_ = error;
            failedNumber_ = job.Number;
        }
        // The jobs after a failure would only be undone.
        if (failure_) {
            for (const TJob& dropped : queue_)
                inFlight_ -= dropped.Bytes;
            queue_.clear();
        }
        changed_.notify_all();
    }
}

void TWriterPool::Run(std::size_t Bytes, std::function<void()> Job) {
    if (threads_ == 0) {
        Job();
        return;
    }
    // Started with the first job: many runs fail before it, or hand over none.
    if (writers_.empty()) {
        try {
            for (unsigned i = 0; i < threads_; ++i)
                writers_.emplace_back(&TWriterPool::Work, this);
        } catch (...) {
            Stop();
            throw;
        }
    }
    // An empty file weighs a page too, so that the queue stays bounded whatever the sizes.
    Bytes = std::max<std::size_t>(Bytes, 4096);
    std::unique_lock lock(mutex_);
    // A job larger than the whole budget still runs, alone.
    changed_.wait(lock, [&] { return failure_ || inFlight_ == 0 || inFlight_ + Bytes <= budget_; });
    if (failure_)
        ThrowFailure(lock);
    inFlight_ += Bytes;
    queue_.push_back({nextNumber_++, Bytes, std::move(Job)});
    lock.unlock();
    changed_.notify_all();
}

void TWriterPool::Wait() {
    std::unique_lock lock(mutex_);
    ThrowFailure(lock);
}

// Once no job runs any more, the earliest failure is the one a single thread would have met.
void TWriterPool::ThrowFailure(std::unique_lock<TMutex>& lock) {
    changed_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
    if (failure_)
        std::rethrow_exception(failure_);
}
