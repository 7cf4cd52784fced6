#pragma once

#include "InstallLayout.h"
#include "StdioFile.h"
#include "ThreadSync.h"
#include "WriterPool.h"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The files of one run, all or nothing. Each file is written whole under a staging name first: a new
// target under its own name (created exclusively, so it is ours to remove), an existing one under a
// short temporary name beside it (~qvN.tmp). Commit then puts every staged file in place, each earlier
// file kept under a backup name (~qvN.bak) until Keep. Until Keep, a failure, or the object's end, puts
// every earlier file back byte for byte and leaves none of the new ones.
// A journal in the run's folder names each file and folder before it is made, and each backup before
// the commit's first move, so that a run cut short by a crash or a power cut at any moment is undone
// by the next one, or of a kept run only its backups go (RecoverFiles). Errors are EArchiveError naming
// the file.
// Files handed over whole are written by a pool of Writers threads (none: by the caller).
class TStagedFiles {
  public:
    // Folder ends with the path delimiter and exists; it holds the journal.
    explicit TStagedFiles(const std::string& Folder, unsigned Writers = TWriterPool::DefaultThreads());
    ~TStagedFiles();
    TStagedFiles(const TStagedFiles&) = delete;
    TStagedFiles& operator=(const TStagedFiles&) = delete;

    // Makes the missing folders of the entry name Name (checked) below Folder, which ends with the path
    // delimiter; they go again with a rollback when they are empty. Refuses a link on the way. A folder
    // is looked at once per run: only the run and administrators write below a protected folder. A
    // missing folder is named in the journal now and made by the first file created in it, on whichever
    // thread creates that file; its failure is that file's.
    void MakeFolders(const std::string& Folder, const std::string& Name);
    // Refuses, before its data is read, a target that is a folder: whether the entry is streamed or
    // inflated whole first, the same message.
    void CheckTarget(const std::string& Target);
    // A file to write, of Size bytes, that becomes Target at Commit.
    std::FILE* Stage(const std::string& Target, std::uint64_t Size);
    // The file last staged is whole.
    void Close();
    // A file of Size bytes to write, whole, that becomes Target at Commit; written by the pool.
    void StageWhole(const std::string& Target, std::shared_ptr<const unsigned char[]> Data, std::size_t Size);
    // An earlier file that Commit removes, kept under a backup name like a replaced one until Keep.
    void Remove(const std::string& Target);
    // Every file handed to the pool is whole; throws the first failure in the order they were handed over.
    void Finish();
    // The files staged so far, by their targets; after Finish.
    std::vector<std::string> Targets() const;
    // The existing files that Commit will replace or remove, in the order they were named; after Finish.
    std::vector<std::string> Replaced() const;
    // After Commit: the bytes of the files in the folder and below, when it held nothing when the run
    // first looked, since it then holds only what the run staged; none otherwise.
    std::optional<std::uint64_t> FolderBytes() const;
    void Commit();
    // After Commit: a placed file (of the run's own, such as its log) written anew, whole and on the disk
    // under a temporary name first, then put over the old one in one step; taken back like the others.
    void Rewrite(const std::string& Target, const std::string& Bytes);
    // The run succeeded: it is marked so in the journal, on the disk, before the backups and the journal go.
    void Keep();

  private:
    struct TFile {
        std::string Target;
        std::string Staged; // the target itself when it is new
        std::string Backup; // set once the earlier file is moved there
        bool Placed = false;
        bool Folder = false;  // a folder the run made
        bool Removed = false; // an earlier file that goes, with nothing in its place
        std::uint64_t Bytes = 0;
    };
    // The names a folder held when the run first used it (with their case folded), and whether each is
    // a folder; with the folders the run made there since.
    using TListing = std::map<std::string, bool>;
    // A folder to make, once, before the first file in it.
    struct TMissingFolder {
        std::string Path;
        std::shared_ptr<TMissingFolder> Parent; // made first, when the run makes it too
        TMutex Mutex;
        bool Made = false;
        std::exception_ptr Failure;
    };
    static void Make(TMissingFolder& folder);
    void MakeFolderOf(const std::string& target);
    TListing& Listing(const std::string& folder);
    // Whether the target was there, and whether as a folder.
    std::optional<bool> WasThere(const std::string& target);
    UniqueFile Create(const std::string& target, std::uint64_t bytes);
    UniqueFile CreateScratch(const std::string& target, std::string& staged);
    void Journal(const std::string& line);
    void Track(TFile file);
    void Note(const std::string& line);
    std::string NextName(const std::string& target, const char* extension);
    void RollBack() noexcept;

    std::string folder_;
    std::string journalPath_;
    // The journal, the list and the names, which the writers share.
    TMutex mutex_;
    UniqueFile journal_;
    bool journaled_ = false; // the journal is this run's own
    std::vector<TFile> files_;
    std::set<std::string> folders_;                                  // checked or made
    std::map<std::string, std::shared_ptr<TMissingFolder>> missing_; // by path, with the delimiter
    std::map<std::string, TListing> listings_;
    unsigned nextName_ = 0;
    bool startedEmpty_ = false; // the folder, when the run first listed it
    UniqueFile current_;
    std::string currentTarget_;
    bool kept_ = false;
    std::unique_ptr<TWriterPool> writers_;
};

// Whether Folder (ending with the delimiter) holds the journal of a run that may still be undone.
bool HoldsUnfinishedRun(const std::string& Folder);

// Whether Folder holds the journal of a run cut short, undone or not: what is in the folder is the
// run's until RecoverFiles has followed it.
bool HoldsRunJournal(const std::string& Folder);

// Undoes what a run cut short left in Folder (ending with the delimiter), by its journal: the earlier
// files back from their backups, the new ones and the temporary ones removed; of a run that was kept,
// only its backups and temporary files go. Nothing to do without a journal. A line that names anything
// but what a run in Folder makes (a path outside it or through a link, a backup not named as the run
// names them) is left alone and returned. Leave (a file the caller runs from, and removes itself later)
// is neither put back nor removed; its backup goes. The journal is gone afterwards; an error when a
// file cannot be put back or removed (the journal stays then, for the next run) or the journal cannot
// be deleted (it is emptied then).
std::vector<std::string> RecoverFiles(const std::string& Folder, const std::string& Leave = {});
