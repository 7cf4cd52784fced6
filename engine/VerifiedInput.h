#pragma once

#include "ArchiveError.h"
#include "LargeBuffer.h"
#include "SetupDigests.h"
#include "StdioFile.h"
#include "ThreadSync.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What vouches for the file at Path, block by block; raises EArchiveError when it cannot be read.
SetupDigests::TFileBlocks BlocksOfFile(const std::string& Path, std::uint32_t BlockSize);

// From now on every read of the file at Path goes through the digests of its blocks (File indexes
// SetupDigests::Files, for the message that names it), instead of any vouched for before.
void VouchForBlocks(const std::string& Path, std::size_t File, SetupDigests::TFileBlocks Blocks);

// What setup.exe records of where the runs of entries start in the archive at Path (File indexes
// SetupDigests::Files): from now on it is inflated by runs side by side, each run checked against it.
void VouchForIndex(const std::string& Path, std::size_t File, SetupDigests::TArchiveIndex Index);

struct TVouchedIndex {
    std::size_t File;
    SetupDigests::TArchiveIndex Index;
};
// The index vouched for the archive at Path, if any.
std::shared_ptr<const TVouchedIndex> VouchedIndex(const std::string& Path);

// Whether the blocks of the file at Path are vouched for.
bool HasVouchedBlocks(const std::string& Path);

// The message of the first block that did not match its digest, or of an index that did not match its
// archive, if any did: the whole run ends on it.
std::optional<std::string> DifferingSetupFile();

// Raises, and keeps for DifferingSetupFile, that the file at Path is not the File that setup.exe
// was made with.
[[noreturn]] void ThrowDifferingSetupFile(const std::string& Path, std::size_t File);

// A file read front to back. For one vouched for, a thread reads and checks the next few blocks while
// the caller uses this one, and no byte of a block is handed out before the whole block has matched its
// digest; the file ends where its recorded size does. Any other file is read as it is.
class TVerifiedInput {
  public:
    // Raises EArchiveError when the file cannot be opened. A file whose blocks are vouched for is read from
    // its start, checking at most AheadBudget bytes ahead; any other from byte From.
    explicit TVerifiedInput(const std::string& Path, std::size_t AheadBudget = DefaultAheadBudget,
                            std::uint64_t From = 0);
    ~TVerifiedInput();
    TVerifiedInput(const TVerifiedInput&) = delete;
    TVerifiedInput& operator=(const TVerifiedInput&) = delete;

    // Up to Wanted bytes from where the last read ended; fewer only at the end. Raises EArchiveError for
    // a block that does not match its digest, once the reading has come to it.
    std::size_t Read(unsigned char* To, std::size_t Wanted);

    // Read and checked ahead: enough that the checker stays ahead of a whole entry's read, however the
    // blocks are sized.
    static constexpr std::size_t DefaultAheadBudget = 8u << 20;

  private:
    struct TSlot {
        LargeBuffer Data;
        std::size_t Length = 0;
        bool Ready = false;
    };
    static constexpr std::size_t LeastSlots = 3;

    void CheckBlocks();
    std::size_t ReadBlock(unsigned char* to, std::size_t length);
    [[noreturn]] void ThrowDiffers();

    std::string path_;
    UniqueFile file_;
    std::shared_ptr<const struct TVouchedFile> vouched_;
    // Block taken_ + I is in slots_[(taken_ + I) % slots_.size()]; the checker fills them in order.
    std::vector<TSlot> slots_;
    std::uint64_t taken_ = 0;
    std::size_t used_ = 0; // of the block being taken
    std::uint64_t checked_ = 0;
    std::exception_ptr failure_; // of block checked_
    bool stopping_ = false;
    TMutex lock_;
    TConditionVariable changed_;
    std::thread checker_;
};
