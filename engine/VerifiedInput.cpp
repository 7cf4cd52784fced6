/*
 * Keeps lists of the digests and indexes vouched for by path, and reads files against them.
 * TVerifiedInput looks its path up once, when constructed, so vouching has to come first. For a
 * vouched file with blocks, a checker thread fills a ring of slots in file order and Read empties
 * them in the same order; each slot's Ready flag, guarded by lock_, says which side may touch its
 * data. A mismatch passes through ThrowDifferingSetupFile, which keeps the first message for the
 * whole program, and reaches the caller as an exception from Read.
 */
#include "VerifiedInput.h"

#include "NativeFiles.h"
#include "Sha256.h"

#include <algorithm>
#include <cstring>
#include <utility>
#ifdef _WIN32
#include "Text.h"
#endif

// Immutable once listed: a reader shares ownership of its entry, so replacing it in the list
// leaves that reader's digests alive.
struct TVouchedFile {
    std::string Path;
    std::size_t File;
    SetupDigests::TFileBlocks Blocks;
};

namespace {

// Filled once at the start, before anything reads a vouched file.
std::vector<std::shared_ptr<const TVouchedFile>> Vouched;
std::vector<std::pair<std::string, std::shared_ptr<const TVouchedIndex>>> Indexes;

// Guards Differing, which checker threads of several inputs may set at once.
TMutex DifferingLock;
std::optional<std::string> Differing;

bool SamePath(const std::string& first, const std::string& second) {
#ifdef _WIN32
    return SameText(first, second);
#else
    return first == second;
#endif
}

} // namespace

// A file of 130 bytes with a BlockSize of 61 gives digests over 61, 61 and 8 bytes and a Size of
// 130; an empty file gives no blocks.
SetupDigests::TFileBlocks BlocksOfFile(const std::string& Path, std::uint32_t BlockSize) {
    UniqueFile file(OpenFile(Path, "rb"));
    if (!file)
        ThrowFileError("Cannot open file", Path);
    SetupDigests::TFileBlocks blocks{0, BlockSize, {}};
    std::vector<unsigned char> block(BlockSize);
    while (const std::size_t got = std::fread(block.data(), 1, block.size(), file.get())) {
        blocks.Blocks.push_back(Sha256Of(block.data(), got));
        blocks.Size += got;
        if (got < block.size())
            break;
    }
    // A short count from fread means the end or an error alike, and only this tells them apart.
    if (std::ferror(file.get()))
        ThrowFileError("Cannot read file", Path);
    return blocks;
}

void VouchForBlocks(const std::string& Path, std::size_t File, SetupDigests::TFileBlocks Blocks) {
    auto entry = std::make_shared<const TVouchedFile>(TVouchedFile{Path, File, std::move(Blocks)});
    for (auto& each : Vouched)
        if (SamePath(each->Path, Path)) {
            each = std::move(entry);
            return;
        }
    Vouched.push_back(std::move(entry));
}

void VouchForIndex(const std::string& Path, std::size_t File, SetupDigests::TArchiveIndex Index) {
    auto entry = std::make_shared<const TVouchedIndex>(TVouchedIndex{File, std::move(Index)});
    for (auto& [path, index] : Indexes)
        if (SamePath(path, Path)) {
            index = std::move(entry);
            return;
        }
    Indexes.emplace_back(Path, std::move(entry));
}

std::shared_ptr<const TVouchedIndex> VouchedIndex(const std::string& Path) {
    for (const auto& [path, index] : Indexes)
        if (SamePath(path, Path))
            return index;
    return nullptr;
}

bool HasVouchedBlocks(const std::string& Path) {
    return std::any_of(Vouched.begin(), Vouched.end(),
                       [&](const auto& each) { return SamePath(each->Path, Path); });
}

std::optional<std::string> DifferingSetupFile() {
    const std::lock_guard guard(DifferingLock);
    return Differing;
}

void ThrowDifferingSetupFile(const std::string& Path, std::size_t File) {
    const std::string message = SetupDigests::DiffersMessage(Path, File);
    {
        const std::lock_guard guard(DifferingLock);
        // The first message stays, whichever thread comes later; the caller's own exception still
        // names its own file.
        if (!Differing)
            Differing = message;
    }
    throw EArchiveError(message);
}

TVerifiedInput::TVerifiedInput(const std::string& Path, std::size_t AheadBudget, std::uint64_t From)
    : path_(Path), file_(OpenFile(Path, "rb")) {
    if (!file_)
        ThrowFileError("Cannot open file", Path);
    // Whole blocks, or the reader's own read-ahead: no second buffer in between.
    std::setvbuf(file_.get(), nullptr, _IONBF, 0);
    for (const auto& each : Vouched)
        if (SamePath(each->Path, Path))
            vouched_ = each;
    // From counts only for a file without digests: block 0 has to start at byte 0 for the digests
    // to match.
    if (!vouched_ && From > 0 && !SeekFile(file_.get(), From))
        ThrowFileError("Cannot read file", Path);
    // A file vouched for as empty is read as empty, whatever it holds now.
    if (!vouched_ || vouched_->Blocks.Blocks.empty())
        return;
    const std::size_t blockSize = vouched_->Blocks.BlockSize;
    // With blocks of 1 MiB, a budget of 8 MiB gives 8 slots; with blocks of 4 MiB it gives 2,
    // raised to LeastSlots, 3. A file of 2 blocks gets 2 slots.
    slots_.resize(
        std::min<std::size_t>(std::max(LeastSlots, AheadBudget / blockSize), vouched_->Blocks.Blocks.size()));
    for (TSlot& slot : slots_)
        slot.Data = AllocateLargeBuffer(blockSize);
    // Started last, when the slots it fills are allocated and nothing after it can throw:
    // destroying a joinable thread would end the program.
    checker_ = std::thread([this] { CheckBlocks(); });
}

TVerifiedInput::~TVerifiedInput() {
    // No thread was started for a file that is read as it is or vouched for as empty.
    if (!checker_.joinable())
        return;
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    checker_.join();
}

std::size_t TVerifiedInput::Read(unsigned char* To, std::size_t Wanted) {
    if (!vouched_)
        return std::fread(To, 1, Wanted, file_.get());
    const std::uint64_t count = vouched_->Blocks.Blocks.size();
    std::size_t done = 0;
    while (done < Wanted && taken_ < count) {
        TSlot& slot = slots_[taken_ % slots_.size()];
        {
            std::unique_lock guard(lock_);
            // A failure is raised only when reading comes to its block; the good blocks before it
            // are still handed out. It is never cleared, so a further Read raises it again.
            changed_.wait(guard, [&] { return slot.Ready || (failure_ && checked_ == taken_); });
            if (!slot.Ready)
                std::rethrow_exception(failure_);
        }
        const std::size_t length = std::min(Wanted - done, slot.Length - used_);
        // Copied without the lock: the checker leaves a slot alone while it is Ready.
        std::memcpy(To + done, slot.Data.get() + used_, length);
        done += length;
        used_ += length;
        if (used_ == slot.Length) {
            {
                const std::lock_guard guard(lock_);
                slot.Ready = false;
            }
            changed_.notify_all();
            ++taken_;
            used_ = 0;
        }
    }
    return done;
}

// The checker's thread: each block in turn into the next free slot, handed over only once it matched.
void TVerifiedInput::CheckBlocks() {
    const SetupDigests::TFileBlocks& blocks = vouched_->Blocks;
    for (std::uint64_t block = 0; block < blocks.Blocks.size(); ++block) {
        TSlot& slot = slots_[block % slots_.size()];
        {
            std::unique_lock guard(lock_);
            changed_.wait(guard, [&] { return stopping_ || !slot.Ready; });
            if (stopping_)
                return;
        }
        const std::uint64_t start = block * blocks.BlockSize;
        // The last block may be shorter: with a Size of 130 and blocks of 61, block 2 starts at
        // 122 and has 8 bytes.
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(blocks.BlockSize, blocks.Size - start));
        std::exception_ptr failure;
        try {
            if (ReadBlock(slot.Data.get(), length) != length ||
                Sha256Of(slot.Data.get(), length) != blocks.Blocks[block])
                ThrowDiffers();
        } catch (...) {
            // An exception leaving the thread's function would end the program, so it is carried
            // over to Read.
            failure = std::current_exception();
        }
        {
            const std::lock_guard guard(lock_);
            // Set under the same lock as failure_, so that Read never pairs a failure with another
            // block's number.
            checked_ = block;
            if (failure)
                failure_ = failure;
            else {
                slot.Length = length;
                slot.Ready = true;
            }
        }
        changed_.notify_all();
        if (failure)
            return;
    }
}

std::size_t TVerifiedInput::ReadBlock(unsigned char* to, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const std::size_t got = std::fread(to + done, 1, length - done, file_.get());
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// A file cut short, grown or changed in any byte of the block: not the file that setup.exe vouches for.
void TVerifiedInput::ThrowDiffers() {
    ThrowDifferingSetupFile(path_, vouched_->File);
}
