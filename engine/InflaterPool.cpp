#include "InflaterPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A run up to this size is read into memory whole and handed to an inflater; a larger one (large
// entries) the calling thread stages itself in its turn, read straight from the archive.
constexpr std::uint64_t LargestHeldRun = 4u << 20;
// The runs read and not yet staged.
constexpr std::size_t HeldRunBudget = 8u << 20;
// An inflater inflates an entry whole ahead of its turn up to this size, in a buffer of its own; a larger
// one streams into its file in its turn.
constexpr std::int32_t AheadEntryLimit = 4 << 20;
// The runs are read far ahead already: the checked blocks need not be.
constexpr std::size_t CheckedAhead = 2u << 20;

std::size_t ReadFully(TVerifiedInput& input, unsigned char* to, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const std::size_t got = input.Read(to + done, length - done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

class TInflaterPool {
  public:
    TInflaterPool(const std::string& path, const TVouchedIndex& index, TEntryStaging& staging,
                  const TExtractProgress& progress, std::int32_t wholeEntryLimit, unsigned inflaters)
        : path_(path), index_(index), points_(index.Index), staging_(staging), progress_(progress),
          wholeEntryLimit_(wholeEntryLimit), inflaters_(std::max(inflaters, 1u)) {}
    ~TInflaterPool();
    TInflaterPool(const TInflaterPool&) = delete;
    TInflaterPool& operator=(const TInflaterPool&) = delete;

    void Run();

  private:
    struct TPlace {
        std::int32_t First;
        std::int32_t Entries;
        std::uint64_t Offset;
        std::uint64_t End;
    };

    TPlace PlaceOf(std::size_t run) const;
    static TArchiveRun RunAt(const TPlace& place);
    void Work();
    void StageOwnRun(const TPlace& place, TVerifiedInput& input);
    void StageRun(ArchiveReader& reader, const TPlace& place, std::int32_t aheadLimit, bool onCaller);
    bool AwaitTurn(std::int32_t entry);
    void PassTurn(std::int32_t entry);
    void Fail(std::exception_ptr error);
    void Report(std::int64_t position, const std::string& name, bool onCaller);
    // Waits for Ready on the calling thread, meanwhile passing on what the inflaters report.
    template <class Ready> void WaitReporting(std::unique_lock<std::mutex>& lock, Ready ready);

    const std::string& path_;
    const TVouchedIndex& index_;
    const SetupDigests::TArchiveIndex& points_;
    TEntryStaging& staging_;
    const TExtractProgress& progress_;
    std::int32_t wholeEntryLimit_;
    unsigned inflaters_;
    std::unique_ptr<ArchiveReader> ownReader_;
    std::int64_t reported_ = 0; // by the calling thread

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TArchiveRun> queue_;
    std::size_t heldBytes_ = 0;
    unsigned working_ = 0;
    bool noMoreRuns_ = false;
    // The entry whose turn it is to be staged: every entry before it is.
    std::int32_t turn_ = 0;
    std::exception_ptr failure_;
    bool stopped_ = false;
    // A run did not end where the index says: one inflater reads the rest front to back, alone.
    bool readingOn_ = false;
    std::int64_t consumed_ = 0;
    std::string name_;
    bool reportPending_ = false;
    std::vector<std::thread> threads_;
};

TInflaterPool::~TInflaterPool() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

TInflaterPool::TPlace TInflaterPool::PlaceOf(std::size_t run) const {
    const SetupDigests::TIndexPoint& start = points_[run];
    const SetupDigests::TIndexPoint& next = points_[run + 1];
    return {start.Entry, next.Entry - start.Entry, start.Offset, next.Offset};
}

TArchiveRun TInflaterPool::RunAt(const TPlace& place) {
    TArchiveRun run;
    run.FirstEntry = place.First;
    run.Entries = place.Entries;
    run.Offset = place.Offset;
    run.End = place.End;
    return run;
}

void TInflaterPool::Run() {
    if (!SetupDigests::IsWellFormed(points_, UINT64_MAX))
        ThrowDifferingSetupFile(path_, index_.File);
    TVerifiedInput input(path_, CheckedAhead);
    unsigned char countBytes[4];
    const std::size_t got = ReadFully(input, countBytes, sizeof countBytes);
    const auto count =
        static_cast<std::int32_t>(std::uint32_t{countBytes[0]} | std::uint32_t{countBytes[1]} << 8 |
                                  std::uint32_t{countBytes[2]} << 16 | std::uint32_t{countBytes[3]} << 24);
    if (got < sizeof countBytes || std::max(count, 0) != points_.back().Entry) {
        // Cut short, or not the archive the index was made for: read front to back, which tells what is
        // wrong with it, or else that the index is.
        ArchiveReader reader(path_, wholeEntryLimit_);
        StageFrontToBack(reader, staging_, progress_, wholeEntryLimit_);
        ThrowDifferingSetupFile(path_, index_.File);
    }
    const std::size_t runs = points_.size() - 1;
    for (unsigned i = 0; i < std::min<std::size_t>(inflaters_, runs); ++i)
        threads_.emplace_back(&TInflaterPool::Work, this);
    for (std::size_t run = 0; run < runs; ++run) {
        const TPlace place = PlaceOf(run);
        const std::uint64_t length = place.End - place.Offset;
        const bool held = length <= LargestHeldRun;
        {
            std::unique_lock lock(mutex_);
            WaitReporting(lock, [&] {
                return stopped_ || readingOn_ ||
                       (held ? heldBytes_ == 0 || heldBytes_ + length <= HeldRunBudget
                             : turn_ == place.First);
            });
            if (stopped_ || readingOn_)
                break;
            if (held)
                heldBytes_ += length;
        }
        if (!held) {
            StageOwnRun(place, input);
            continue;
        }
        TArchiveRun bytes = RunAt(place);
        try {
            bytes.Bytes = AllocateLargeBuffer(static_cast<std::size_t>(length));
            bytes.Length = ReadFully(input, bytes.Bytes.get(), static_cast<std::size_t>(length));
        } catch (...) {
            // A block that differs: an error of the run's first entry, in its turn.
            std::unique_lock lock(mutex_);
            WaitReporting(lock, [&] { return stopped_ || readingOn_ || turn_ == place.First; });
            if (!stopped_ && !readingOn_) {
                failure_ = std::current_exception();
                stopped_ = true;
            }
            break;
        }
        // The archive ends inside the run: it is the last.
        const bool atEnd = bytes.AtEnd = bytes.Length < length;
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(std::move(bytes));
        }
        changed_.notify_all();
        if (atEnd)
            break;
    }
    {
        std::unique_lock lock(mutex_);
        noMoreRuns_ = true;
        changed_.notify_all();
        WaitReporting(lock, [&] { return working_ == 0 && (queue_.empty() || stopped_ || readingOn_); });
        stopped_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
    if (failure_)
        std::rethrow_exception(failure_);
    if (progress_) {
        reported_ = std::max(reported_, consumed_);
        progress_(reported_, name_);
    }
    if (readingOn_)
        ThrowDifferingSetupFile(path_, index_.File);
}

void TInflaterPool::Work() {
    try {
        ArchiveReader reader(path_, index_.File, std::min(wholeEntryLimit_, AheadEntryLimit));
        for (;;) {
            TArchiveRun run;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopped_ || readingOn_ || noMoreRuns_ || !queue_.empty(); });
                if (stopped_ || readingOn_ || queue_.empty())
                    return;
                run = std::move(queue_.front());
                queue_.pop_front();
                ++working_;
            }
            const TPlace place{run.FirstEntry, run.Entries, run.Offset, run.End};
            reader.StartRun(std::move(run));
            StageRun(reader, place, std::min(wholeEntryLimit_, AheadEntryLimit), false);
            {
                const std::lock_guard lock(mutex_);
                heldBytes_ -= static_cast<std::size_t>(place.End - place.Offset);
                --working_;
            }
            changed_.notify_all();
        }
    } catch (...) {
        // Only making the reader fails outside an entry's turn: nothing is staged by this thread.
        Fail(std::current_exception());
    }
}

// A run too large to hold: staged in its turn by the calling thread, read from the archive's own input,
// which stands at the run's start.
void TInflaterPool::StageOwnRun(const TPlace& place, TVerifiedInput& input) {
    if (!ownReader_)
        ownReader_ = std::make_unique<ArchiveReader>(path_, index_.File, wholeEntryLimit_);
    ownReader_->StartRun(RunAt(place), &input);
    StageRun(*ownReader_, place, -1, true);
}

// The run's entries, each parsed and (up to aheadLimit bytes) inflated ahead of its turn, then staged in
// it. Errors met ahead wait for the turn, so that an earlier entry's, or the index's, come first.
void TInflaterPool::StageRun(ArchiveReader& reader, const TPlace& place, std::int32_t aheadLimit,
                             bool onCaller) {
    const std::int32_t last = place.First + place.Entries - 1;
    bool readingOn = false;
    ArchiveEntry entry;
    for (std::int32_t number = place.First;; ++number) {
        std::exception_ptr headerError, dataError;
        std::shared_ptr<const unsigned char[]> data;
        bool more = false;
        try {
            more = reader.Next(entry);
        } catch (...) {
            headerError = std::current_exception();
        }
        if (more && entry.Size <= aheadLimit) {
            try {
                data = reader.ReadWhole();
            } catch (...) {
                dataError = std::current_exception();
            }
        }
        if (!readingOn && !AwaitTurn(number))
            return;
        try {
            if (headerError)
                std::rethrow_exception(headerError);
            if (!more)
                return;
            const std::string target = staging_.Prepare(entry);
            Report(reader.Position(), entry.Name, onCaller);
            if (dataError)
                std::rethrow_exception(dataError);
            if (data)
                staging_.StageInflated(target, std::move(data), static_cast<std::size_t>(entry.Size));
            else
                staging_.StageFrom(reader, entry, target, wholeEntryLimit_,
                                   [&] { Report(reader.Position(), entry.Name, onCaller); });
            if (number == last && !readingOn && !reader.AtRunEnd()) {
                // The index does not match the archive here.
                if (HasVouchedBlocks(path_))
                    ThrowDifferingSetupFile(path_, index_.File);
                reader.ReadOn(points_.back().Entry - (number + 1));
                readingOn = true;
                {
                    const std::lock_guard lock(mutex_);
                    readingOn_ = true;
                }
                changed_.notify_all();
            }
        } catch (...) {
            Fail(std::current_exception());
            return;
        }
        if (readingOn)
            continue;
        PassTurn(number + 1);
        if (number == last)
            return;
    }
}

bool TInflaterPool::AwaitTurn(std::int32_t entry) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || readingOn_ || turn_ == entry; });
    return !stopped_ && !readingOn_;
}

void TInflaterPool::PassTurn(std::int32_t entry) {
    {
        const std::lock_guard lock(mutex_);
        turn_ = entry;
    }
    changed_.notify_all();
}

void TInflaterPool::Fail(std::exception_ptr error) {
    {
        const std::lock_guard lock(mutex_);
        if (!stopped_) {
            failure_ = std::move(error);
            stopped_ = true;
        }
    }
    changed_.notify_all();
}

void TInflaterPool::Report(std::int64_t position, const std::string& name, bool onCaller) {
    if (!progress_)
        return;
    if (onCaller) {
        reported_ = std::max(reported_, position);
        progress_(reported_, name);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        consumed_ = std::max(consumed_, position);
        name_ = name;
        reportPending_ = true;
    }
    changed_.notify_all();
}

template <class Ready> void TInflaterPool::WaitReporting(std::unique_lock<std::mutex>& lock, Ready ready) {
    for (;;) {
        changed_.wait(lock, [&] { return reportPending_ || ready(); });
        if (!reportPending_)
            return;
        reportPending_ = false;
        const std::int64_t consumed = std::max(reported_, consumed_);
        const std::string name = name_;
        lock.unlock();
        reported_ = consumed;
        progress_(consumed, name);
        lock.lock();
    }
}

} // namespace

void StageIndexedArchive(const std::string& ArchivePath, const TVouchedIndex& Index, TEntryStaging& Staging,
                         const TExtractProgress& Progress, std::int32_t WholeEntryLimit, unsigned Inflaters) {
    TInflaterPool pool(ArchivePath, Index, Staging, Progress, WholeEntryLimit, Inflaters);
    pool.Run();
}
