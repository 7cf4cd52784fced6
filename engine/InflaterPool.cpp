#include "InflaterPool.h"

#include "StagedFiles.h"
#include "ThreadSync.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace {

// What the runs read and the entries inflated ahead of their turn hold in memory together, until they are
// staged and written; more only for the run whose turn it is. Entries of megabytes wait there for the
// writers: with 8 MiB, those of large files stood idle a quarter of the time.
constexpr std::size_t HeldBudget = 12u << 20;
// A run up to this size is read into memory whole and handed to an inflater; a larger one (large
// entries) the calling thread stages itself in its turn, read straight from the archive.
constexpr std::uint64_t LargestHeldRun = HeldBudget / 3;
// What an entry weighs in the budget at least: small ones come from the heap, which keeps what they took,
// and a few hundred of them ahead keep the writers as busy as thousands would.
constexpr std::size_t LeastWeight = 64u << 10;
// The runs are read far ahead already: the checked blocks need not be.
constexpr std::size_t CheckedAhead = 1u << 20;
// Progress is passed on to the calling thread after each run and every so many bytes of a large entry:
// waking a thread costs more than inflating a small entry.
constexpr std::int64_t ReportStep = 1 << 20;

// Buffers from 64 KiB are kept for reuse within the budget, in sizes of powers of two: a fresh one costs a
// fault for each of its pages, which for large entries costs about as much as inflating them, and the
// system's heap, freed from other threads than those that took them, would grow far beyond the budget.
constexpr std::size_t ShelvedSize = 64u << 10;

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

// An entry parsed, and inflated when it could be, ahead of its turn; what failed waits for the turn.
struct TAheadEntry {
    ArchiveEntry Entry;
    std::shared_ptr<const unsigned char[]> Data;
    std::exception_ptr HeaderError;
    std::exception_ptr DataError;
};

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
    void Dispatch(TVerifiedInput& input);
    void Work();
    void StageOwnRun(const TPlace& place, TVerifiedInput& input);
    void StageRun(ArchiveReader& reader, const TPlace& place, bool ahead, bool onCaller);
    bool ReadEntry(ArchiveReader& reader, std::int32_t runFirst, TAheadEntry& ahead);
    void ReadAhead(ArchiveReader& reader, const TPlace& place, std::vector<TAheadEntry>& entries);
    bool HasTurn(std::int32_t entry);
    bool AwaitTurn(std::int32_t entry);
    void PassTurn(std::int32_t entry);
    // Takes bytes of the budget once they fit, or at once for the run whose turn it is.
    void Reserve(std::size_t bytes, std::int32_t runFirst);
    // A buffer for bytes, reused or new, of capacity bytes; more than the reserved bytes count in the budget
    // too. Shelve with the lock held.
    LargeBuffer Take(std::size_t bytes, std::size_t reserved, std::size_t& capacity);
    void Shelve(LargeBuffer buffer, std::size_t capacity);
    void Fail(std::exception_ptr error);
    void Report(std::int64_t position, const std::string& name, bool onCaller);
    // Wakes the calling thread, if it waits, for a change it may wait for. With the lock held.
    void WakeCaller();
    // Waits for Ready on the calling thread, meanwhile passing on what the inflaters report.
    template <class Ready> void WaitReporting(std::unique_lock<TMutex>& lock, Ready ready);

    const std::string& path_;
    const TVouchedIndex& index_;
    const SetupDigests::TArchiveIndex& points_;
    TEntryStaging& staging_;
    const TExtractProgress& progress_;
    std::int32_t wholeEntryLimit_;
    unsigned inflaters_;
    std::unique_ptr<ArchiveReader> ownReader_;
    std::int64_t reported_ = 0; // by the calling thread

    TMutex mutex_;
    // Each kind of waiter has its own, so that a change wakes only those it concerns.
    TConditionVariable runQueued_, turnPassed_, budgetFreed_, callerWoken_;
    bool callerWaits_ = false;
    unsigned turnWaiters_ = 0;
    unsigned budgetWaiters_ = 0;
    std::deque<TArchiveRun> queue_;
    std::size_t held_ = 0;
    std::vector<std::pair<std::size_t, LargeBuffer>> shelf_;
    std::size_t shelved_ = 0;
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
    runQueued_.notify_all();
    turnPassed_.notify_all();
    budgetFreed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
    // The writers hold entries whose memory goes back to the budget.
    try {
        staging_.Files().Finish();
    } catch (...) {
        // The caller meets the same failure when it waits for the writers.
    }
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
    Dispatch(input);
    {
        std::unique_lock lock(mutex_);
        noMoreRuns_ = true;
        runQueued_.notify_all();
        WaitReporting(lock, [&] { return working_ == 0 && (queue_.empty() || stopped_ || readingOn_); });
        stopped_ = true;
    }
    runQueued_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
    if (failure_)
        std::rethrow_exception(failure_);
    staging_.Files().Finish();
    if (progress_) {
        reported_ = std::max(reported_, consumed_);
        progress_(reported_, name_);
    }
    if (readingOn_)
        ThrowDifferingSetupFile(path_, index_.File);
}

// Reads each run in turn: into memory for an inflater while the budget allows, or staged here.
void TInflaterPool::Dispatch(TVerifiedInput& input) {
    for (std::size_t run = 0; run < points_.size() - 1; ++run) {
        const TPlace place = PlaceOf(run);
        const std::uint64_t length = place.End - place.Offset;
        const bool held = length <= LargestHeldRun;
        {
            std::unique_lock lock(mutex_);
            WaitReporting(lock, [&] {
                return stopped_ || readingOn_ ||
                       (held ? held_ == 0 || held_ + length <= HeldBudget : turn_ == place.First);
            });
            if (stopped_ || readingOn_)
                return;
            if (held)
                held_ += static_cast<std::size_t>(length);
        }
        if (!held) {
            StageOwnRun(place, input);
            continue;
        }
        TArchiveRun bytes = RunAt(place);
        try {
            bytes.Bytes =
                Take(static_cast<std::size_t>(length), static_cast<std::size_t>(length), bytes.Capacity);
            bytes.Length = ReadFully(input, bytes.Bytes.get(), static_cast<std::size_t>(length));
        } catch (...) {
            // A block that differs: an error of the run's first entry, in its turn.
            std::unique_lock lock(mutex_);
            WaitReporting(lock, [&] { return stopped_ || readingOn_ || turn_ == place.First; });
            if (!stopped_ && !readingOn_) {
                failure_ = std::current_exception();
                stopped_ = true;
            }
            lock.unlock();
            turnPassed_.notify_all();
            budgetFreed_.notify_all();
            return;
        }
        // The archive ends inside the run: it is the last.
        const bool atEnd = bytes.AtEnd = bytes.Length < length;
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(std::move(bytes));
        }
        runQueued_.notify_one();
        if (atEnd)
            return;
    }
}

void TInflaterPool::Work() {
    try {
        ArchiveReader reader(path_, index_.File, wholeEntryLimit_);
        for (;;) {
            TArchiveRun run;
            {
                std::unique_lock lock(mutex_);
                runQueued_.wait(lock,
                                [&] { return stopped_ || readingOn_ || noMoreRuns_ || !queue_.empty(); });
                if (stopped_ || readingOn_ || queue_.empty())
                    return;
                run = std::move(queue_.front());
                queue_.pop_front();
                ++working_;
            }
            const TPlace place{run.FirstEntry, run.Entries, run.Offset, run.End};
            const std::size_t counted =
                std::max(static_cast<std::size_t>(place.End - place.Offset), run.Capacity);
            reader.StartRun(std::move(run));
            StageRun(reader, place, true, false);
            std::size_t capacity = 0;
            LargeBuffer bytes = reader.DropRun(capacity);
            {
                const std::lock_guard lock(mutex_);
                held_ -= counted;
                Shelve(std::move(bytes), capacity);
                --working_;
                WakeCaller();
                if (budgetWaiters_ > 0)
                    budgetFreed_.notify_all();
            }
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
    StageRun(*ownReader_, place, false, true);
}

// The reader's next entry, and its data inflated whole into a buffer of the pool's when the entry is
// not too large for that; what fails is kept for the entry's turn. False when the archive has no more.
bool TInflaterPool::ReadEntry(ArchiveReader& reader, std::int32_t runFirst, TAheadEntry& ahead) {
    try {
        if (!reader.Next(ahead.Entry))
            return false;
    } catch (...) {
        ahead.HeaderError = std::current_exception();
        return true;
    }
    // Else streamed into its file in its turn.
    if (ahead.Entry.Size > wholeEntryLimit_)
        return true;
    const std::size_t bytes = std::max<std::size_t>(static_cast<std::size_t>(ahead.Entry.Size), LeastWeight);
    Reserve(bytes, runFirst);
    // Taken before the buffer's owner is made, which gives back what Take counted.
    std::size_t capacity = 0;
    LargeBuffer buffer = Take(static_cast<std::size_t>(ahead.Entry.Size), bytes, capacity);
    const std::size_t counted = std::max(bytes, capacity);
    auto giveBack = [this, counted, capacity, kind = buffer.get_deleter()](unsigned char* memory) {
        const std::lock_guard lock(mutex_);
        held_ -= counted;
        Shelve(LargeBuffer(memory, kind), capacity);
        WakeCaller();
        if (budgetWaiters_ > 0)
            budgetFreed_.notify_all();
    };
    std::shared_ptr<unsigned char[]> data(buffer.release(), giveBack);
    try {
        reader.ReadInto(data.get());
        ahead.Data = std::move(data);
    } catch (...) {
        ahead.DataError = std::current_exception();
    }
    return true;
}

// Until the run's turn comes, its entries are read ahead; up to the first that fails or is to be
// streamed, which is the last.
void TInflaterPool::ReadAhead(ArchiveReader& reader, const TPlace& place, std::vector<TAheadEntry>& entries) {
    while (static_cast<std::int32_t>(entries.size()) < place.Entries && !HasTurn(place.First)) {
        TAheadEntry& ahead = entries.emplace_back();
        ReadEntry(reader, place.First, ahead);
        if (ahead.HeaderError || ahead.DataError || !ahead.Data)
            return;
    }
}

// The run's entries staged in their turn: first those read ahead (their errors raised in their places),
// then the rest one after the other. The run's end is checked against the index before the turn passes
// on, so that the next run starts where it is confirmed to.
void TInflaterPool::StageRun(ArchiveReader& reader, const TPlace& place, bool ahead, bool onCaller) {
    std::vector<TAheadEntry> entries;
    if (ahead)
        ReadAhead(reader, place, entries);
    if (!AwaitTurn(place.First))
        return;
    const std::int32_t last = place.First + place.Entries - 1;
    bool readingOn = false;
    std::int64_t lastReport = 0;
    auto report = [&](const ArchiveEntry& entry, bool always) {
        if (always || reader.Position() - lastReport >= ReportStep) {
            lastReport = reader.Position();
            Report(lastReport, entry.Name, onCaller);
        }
    };
    try {
        std::size_t next = 0;
        for (std::int32_t number = place.First;; ++number) {
            TAheadEntry current;
            if (next < entries.size()) {
                current = std::move(entries[next++]);
            } else if (ahead ? !ReadEntry(reader, place.First, current) : !reader.Next(current.Entry)) {
                break; // the last of the archive, read on past the run
            }
            if (current.HeaderError)
                std::rethrow_exception(current.HeaderError);
            const std::string target = staging_.Prepare(current.Entry);
            if (current.DataError)
                std::rethrow_exception(current.DataError);
            if (current.Data) // else streamed now, the reader's current entry
                staging_.StageInflated(target, std::move(current.Data),
                                       static_cast<std::size_t>(current.Entry.Size));
            else
                staging_.StageFrom(reader, current.Entry, target, wholeEntryLimit_,
                                   [&] { report(current.Entry, false); });
            report(current.Entry, onCaller);
            if (number == last && !readingOn) {
                report(current.Entry, true);
                if (reader.AtRunEnd())
                    break;
                // The index does not match the archive here.
                if (HasVouchedBlocks(path_))
                    ThrowDifferingSetupFile(path_, index_.File);
                reader.ReadOn(points_.back().Entry - (number + 1));
                readingOn = true;
                {
                    const std::lock_guard lock(mutex_);
                    readingOn_ = true;
                    WakeCaller();
                }
                runQueued_.notify_all();
                turnPassed_.notify_all();
                budgetFreed_.notify_all();
            }
        }
    } catch (...) {
        Fail(std::current_exception());
        return;
    }
    if (!readingOn)
        PassTurn(last + 1);
}

bool TInflaterPool::HasTurn(std::int32_t entry) {
    const std::lock_guard lock(mutex_);
    return turn_ == entry || stopped_ || readingOn_;
}

bool TInflaterPool::AwaitTurn(std::int32_t entry) {
    std::unique_lock lock(mutex_);
    ++turnWaiters_;
    turnPassed_.wait(lock, [&] { return stopped_ || readingOn_ || turn_ == entry; });
    --turnWaiters_;
    return !stopped_ && !readingOn_;
}

void TInflaterPool::PassTurn(std::int32_t entry) {
    const std::lock_guard lock(mutex_);
    turn_ = entry;
    WakeCaller();
    if (turnWaiters_ > 0)
        turnPassed_.notify_all();
    // A run waiting for budget may proceed now that its turn has come.
    if (budgetWaiters_ > 0)
        budgetFreed_.notify_all();
}

void TInflaterPool::Reserve(std::size_t bytes, std::int32_t runFirst) {
    std::unique_lock lock(mutex_);
    ++budgetWaiters_;
    // A run that will never be staged, once the pool stops or one run reads on alone, waits no longer.
    budgetFreed_.wait(lock, [&] {
        return stopped_ || readingOn_ || held_ == 0 || held_ + bytes <= HeldBudget || turn_ == runFirst;
    });
    --budgetWaiters_;
    held_ += bytes;
}

LargeBuffer TInflaterPool::Take(std::size_t bytes, std::size_t reserved, std::size_t& capacity) {
    const std::lock_guard lock(mutex_);
    LargeBuffer buffer;
    if (bytes >= ShelvedSize) {
        auto best = shelf_.end();
        for (auto each = shelf_.begin(); each != shelf_.end(); ++each)
            if (each->first >= bytes && (best == shelf_.end() || each->first < best->first))
                best = each;
        if (best != shelf_.end()) {
            capacity = best->first;
            shelved_ -= capacity;
            buffer = std::move(best->second);
            shelf_.erase(best);
        }
    }
    if (!buffer) {
        capacity = bytes;
        if (bytes >= ShelvedSize)
            capacity = std::bit_ceil(bytes);
        buffer = AllocateLargeBuffer(std::max<std::size_t>(capacity, 1));
    }
    held_ += std::max(reserved, capacity) - reserved;
    return buffer;
}

// Kept while the buffers in use and on the shelf stay within the budget; the smallest go first.
void TInflaterPool::Shelve(LargeBuffer buffer, std::size_t capacity) {
    if (capacity < ShelvedSize || !buffer)
        return;
    shelf_.emplace_back(capacity, std::move(buffer));
    shelved_ += capacity;
    std::sort(shelf_.begin(), shelf_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    while (!shelf_.empty() && held_ + shelved_ > HeldBudget) {
        shelved_ -= shelf_.back().first;
        shelf_.pop_back();
    }
}

void TInflaterPool::Fail(std::exception_ptr error) {
    {
        const std::lock_guard lock(mutex_);
        if (!stopped_) {
            failure_ = std::move(error);
            stopped_ = true;
        }
        WakeCaller();
    }
    runQueued_.notify_all();
    turnPassed_.notify_all();
    budgetFreed_.notify_all();
}

void TInflaterPool::Report(std::int64_t position, const std::string& name, bool onCaller) {
    if (!progress_)
        return;
    if (onCaller) {
        reported_ = std::max(reported_, position);
        progress_(reported_, name);
        return;
    }
    const std::lock_guard lock(mutex_);
    consumed_ = std::max(consumed_, position);
    name_ = name;
    reportPending_ = true;
    WakeCaller();
}

void TInflaterPool::WakeCaller() {
    if (callerWaits_)
        callerWoken_.notify_one();
}

template <class Ready> void TInflaterPool::WaitReporting(std::unique_lock<TMutex>& lock, Ready ready) {
    for (;;) {
        callerWaits_ = true;
        callerWoken_.wait(lock, [&] { return reportPending_ || ready(); });
        callerWaits_ = false;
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
