#include "WriterPool.h"

#include <algorithm>

unsigned TWriterPool::DefaultThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

TWriterPool::TWriterPool(unsigned Threads, std::size_t Budget) : Threads_(Threads), Budget_(Budget) {}

TWriterPool::~TWriterPool() {
    Stop();
}

void TWriterPool::Stop() noexcept {
    {
        std::lock_guard Lock(Mutex_);
        Stopping_ = true;
        Queue_.clear();
    }
    Changed_.notify_all();
    for (std::thread& Writer : Writers_)
        Writer.join();
    Writers_.clear();
}

void TWriterPool::Work() {
    std::unique_lock Lock(Mutex_);
    for (;;) {
        Changed_.wait(Lock, [this] { return Stopping_ || !Queue_.empty(); });
        if (Queue_.empty())
            return;
        TJob Job = std::move(Queue_.front());
        Queue_.pop_front();
        ++Running_;
        Lock.unlock();
        std::exception_ptr Error;
        try {
            Job.Job();
        } catch (...) {
            Error = std::current_exception();
        }
        // The job's data goes before its bytes leave the budget.
        Job.Job = nullptr;
        Lock.lock();
        --Running_;
        InFlight_ -= Job.Bytes;
        if (Error && (!Failure_ || Job.Number < FailedNumber_)) {
            Failure_ = Error;
            FailedNumber_ = Job.Number;
        }
        // The jobs after a failure would only be undone.
        if (Failure_) {
            for (const TJob& Dropped : Queue_)
                InFlight_ -= Dropped.Bytes;
            Queue_.clear();
        }
        Changed_.notify_all();
    }
}

void TWriterPool::Run(std::size_t Bytes, std::function<void()> Job) {
    if (Threads_ == 0) {
        Job();
        return;
    }
    // Started with the first job: many runs fail before it, or hand over none.
    if (Writers_.empty()) {
        try {
            for (unsigned I = 0; I < Threads_; ++I)
                Writers_.emplace_back(&TWriterPool::Work, this);
        } catch (...) {
            Stop();
            throw;
        }
    }
    // An empty file weighs a page too, so that the queue stays bounded whatever the sizes.
    Bytes = std::max<std::size_t>(Bytes, 4096);
    std::unique_lock Lock(Mutex_);
    // A job larger than the whole budget still runs, alone.
    Changed_.wait(Lock, [&] { return Failure_ || InFlight_ == 0 || InFlight_ + Bytes <= Budget_; });
    if (Failure_)
        ThrowFailure(Lock);
    InFlight_ += Bytes;
    Queue_.push_back({NextNumber_++, Bytes, std::move(Job)});
    Lock.unlock();
    Changed_.notify_all();
}

void TWriterPool::Wait() {
    std::unique_lock Lock(Mutex_);
    ThrowFailure(Lock);
}

// Once no job runs any more, the earliest failure is the one a single thread would have met.
void TWriterPool::ThrowFailure(std::unique_lock<std::mutex>& Lock) {
    Changed_.wait(Lock, [this] { return Queue_.empty() && Running_ == 0; });
    if (Failure_)
        std::rethrow_exception(Failure_);
}
