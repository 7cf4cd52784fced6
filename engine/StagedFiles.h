#pragma once

#include "StdioFile.h"

#include <string>
#include <vector>

// The files of one run, all or nothing. Each file is written whole under a staging name first: a new
// target under its own name (created exclusively, so it is ours to remove), an existing one under a
// short temporary name beside it (~qvN.tmp). Commit then puts every staged file in place, each earlier
// file kept under a backup name (~qvN.bak) until Keep. Until Keep, a failure, or the object's end, puts
// every earlier file back byte for byte and leaves none of the new ones.
// A journal in the run's folder names what to undo, so that a run cut short by a crash or a power cut
// is undone by the next one (RecoverFiles). Errors are EArchiveError naming the file.
class TStagedFiles {
  public:
    // Folder ends with the path delimiter and exists; it holds the journal.
    explicit TStagedFiles(const std::string& Folder);
    ~TStagedFiles();
    TStagedFiles(const TStagedFiles&) = delete;
    TStagedFiles& operator=(const TStagedFiles&) = delete;

    // Makes the missing folders of the entry name Name (checked) below Folder, which ends with the path
    // delimiter; they go again with a rollback when they are empty. Refuses a link on the way.
    void MakeFolders(const std::string& Folder, const std::string& Name);
    // A file to write that becomes Target at Commit.
    std::FILE* Stage(const std::string& Target);
    // The file last staged is whole.
    void Close();
    void Commit();
    // The run succeeded: the backups go.
    void Keep();

  private:
    struct TFile {
        std::string Target;
        std::string Staged; // the target itself when it is new
        std::string Backup; // set once the earlier file is moved there
        bool Placed = false;
        bool Folder = false; // a folder the run made
    };
    void Note(const std::string& Line);
    std::string FreeName(const std::string& Target, const char* Extension);
    void RollBack() noexcept;

    std::string JournalPath_;
    UniqueFile Journal_;
    UniqueFile Current_;
    std::vector<TFile> Files_;
    unsigned NextName_ = 0;
    bool Kept_ = false;
};

// Refuses, before anything is written, an entry name Name whose folders below Folder (ending with the
// path delimiter) pass through a symbolic link or a junction, which could lead the write anywhere.
void CheckNoLinks(const std::string& Folder, const std::string& Name);

// Undoes what a run cut short left in Folder (ending with the delimiter), by its journal: the earlier
// files back from their backups, the new ones removed. Nothing to do without a journal.
void RecoverFiles(const std::string& Folder);
