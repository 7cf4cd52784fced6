#pragma once

#include "StdioFile.h"

#include <string>

// A file written under a temporary name (~qvN.tmp) beside its target, which takes the target's place only
// when committed: until then an existing file of that name stays as it was, and a file never committed is
// removed. Throws EArchiveError naming the target.
class PendingFile {
  public:
    explicit PendingFile(std::string Target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    std::FILE* get() const { return File_.get(); }
    void Commit();

  private:
    std::string Target_;
    std::string Temporary_;
    UniqueFile File_;
};

// Puts Source in Target's place, replacing a file of that name. False on failure, with the error left for
// FileErrorMessage.
bool ReplaceWith(const std::string& Source, const std::string& Target);
