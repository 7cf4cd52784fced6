#include "VerifiedInput.h"

#include "NativeFiles.h"
#include "Sha256.h"

#include <algorithm>
#include <cstring>
#include <utility>
#ifdef _WIN32
#include "Text.h"
#endif

struct TVouchedFile {
    std::string Path;
    std::size_t File;
    SetupDigests::TFileBlocks Blocks;
};

namespace {

// Filled once at the start, before anything reads a vouched file.
std::vector<std::shared_ptr<const TVouchedFile>> Vouched;

std::mutex DifferingLock;
std::optional<std::string> Differing;

bool SamePath(const std::string& First, const std::string& Second) {
#ifdef _WIN32
    return SameText(First, Second);
#else
    return First == Second;
#endif
}

} // namespace

SetupDigests::TFileBlocks BlocksOfFile(const std::string& Path, std::uint32_t BlockSize) {
    UniqueFile File(OpenFile(Path, "rb"));
    if (!File)
        throw EArchiveError(FileErrorMessage("Cannot open file", Path));
    SetupDigests::TFileBlocks Blocks{0, BlockSize, {}};
    std::vector<unsigned char> Block(BlockSize);
    while (const std::size_t Got = std::fread(Block.data(), 1, Block.size(), File.get())) {
        Blocks.Blocks.push_back(Sha256Of(Block.data(), Got));
        Blocks.Size += Got;
        if (Got < Block.size())
            break;
    }
    if (std::ferror(File.get()))
        throw EArchiveError(FileErrorMessage("Cannot read file", Path));
    return Blocks;
}

void VouchForBlocks(const std::string& Path, std::size_t File, SetupDigests::TFileBlocks Blocks) {
    auto Entry = std::make_shared<const TVouchedFile>(TVouchedFile{Path, File, std::move(Blocks)});
    for (auto& Each : Vouched)
        if (SamePath(Each->Path, Path)) {
            Each = std::move(Entry);
            return;
        }
    Vouched.push_back(std::move(Entry));
}

std::optional<std::string> DifferingSetupFile() {
    const std::lock_guard Guard(DifferingLock);
    return Differing;
}

TVerifiedInput::TVerifiedInput(const std::string& Path) : Path_(Path), File_(OpenFile(Path, "rb")) {
    if (!File_)
        throw EArchiveError(FileErrorMessage("Cannot open file", Path));
    // Whole blocks, or the reader's own read-ahead: no second buffer in between.
    std::setvbuf(File_.get(), nullptr, _IONBF, 0);
    for (const auto& Each : Vouched)
        if (SamePath(Each->Path, Path))
            Vouched_ = Each;
    // A file vouched for as empty is read as empty, whatever it holds now.
    if (!Vouched_ || Vouched_->Blocks.Blocks.empty())
        return;
    const std::size_t BlockSize = Vouched_->Blocks.BlockSize;
    Slots_.resize(
        std::min<std::size_t>(std::max(LeastSlots, AheadBudget / BlockSize), Vouched_->Blocks.Blocks.size()));
    for (TSlot& Slot : Slots_)
        Slot.Data = AllocateLargeBuffer(BlockSize);
    Checker_ = std::thread([this] { CheckBlocks(); });
}

TVerifiedInput::~TVerifiedInput() {
    if (!Checker_.joinable())
        return;
    {
        const std::lock_guard Guard(Lock_);
        Stopping_ = true;
    }
    Changed_.notify_all();
    Checker_.join();
}

std::size_t TVerifiedInput::Read(unsigned char* To, std::size_t Wanted) {
    if (!Vouched_)
        return std::fread(To, 1, Wanted, File_.get());
    const std::uint64_t Count = Vouched_->Blocks.Blocks.size();
    std::size_t Done = 0;
    while (Done < Wanted && Taken_ < Count) {
        TSlot& Slot = Slots_[Taken_ % Slots_.size()];
        {
            std::unique_lock Guard(Lock_);
            Changed_.wait(Guard, [&] { return Slot.Ready || (Failure_ && Checked_ == Taken_); });
            if (!Slot.Ready)
                std::rethrow_exception(Failure_);
        }
        const std::size_t Length = std::min(Wanted - Done, Slot.Length - Used_);
        std::memcpy(To + Done, Slot.Data.get() + Used_, Length);
        Done += Length;
        Used_ += Length;
        if (Used_ == Slot.Length) {
            {
                const std::lock_guard Guard(Lock_);
                Slot.Ready = false;
            }
            Changed_.notify_all();
            ++Taken_;
            Used_ = 0;
        }
    }
    return Done;
}

// The checker's thread: each block in turn into the next free slot, handed over only once it matched.
void TVerifiedInput::CheckBlocks() {
    const SetupDigests::TFileBlocks& Blocks = Vouched_->Blocks;
    for (std::uint64_t Block = 0; Block < Blocks.Blocks.size(); ++Block) {
        TSlot& Slot = Slots_[Block % Slots_.size()];
        {
            std::unique_lock Guard(Lock_);
            Changed_.wait(Guard, [&] { return Stopping_ || !Slot.Ready; });
            if (Stopping_)
                return;
        }
        const std::uint64_t Start = Block * Blocks.BlockSize;
        const auto Length =
            static_cast<std::size_t>(std::min<std::uint64_t>(Blocks.BlockSize, Blocks.Size - Start));
        std::exception_ptr Failure;
        try {
            if (ReadBlock(Slot.Data.get(), Length) != Length ||
                Sha256Of(Slot.Data.get(), Length) != Blocks.Blocks[Block])
                ThrowDiffers();
        } catch (...) {
            Failure = std::current_exception();
        }
        {
            const std::lock_guard Guard(Lock_);
            Checked_ = Block;
            if (Failure)
                Failure_ = Failure;
            else {
                Slot.Length = Length;
                Slot.Ready = true;
            }
        }
        Changed_.notify_all();
        if (Failure)
            return;
    }
}

std::size_t TVerifiedInput::ReadBlock(unsigned char* To, std::size_t Length) {
    std::size_t Done = 0;
    while (Done < Length) {
        const std::size_t Got = std::fread(To + Done, 1, Length - Done, File_.get());
        if (Got == 0)
            break;
        Done += Got;
    }
    return Done;
}

// A file cut short, grown or changed in any byte of the block: not the file that setup.exe vouches for.
void TVerifiedInput::ThrowDiffers() {
    const std::string Message = SetupDigests::DiffersMessage(Path_, Vouched_->File);
    {
        const std::lock_guard Guard(DifferingLock);
        if (!Differing)
            Differing = Message;
    }
    throw EArchiveError(Message);
}
