#pragma once

#include "StdioFile.h"

#include <string>

// A file that becomes its target only when committed: a file never committed is removed, and an existing
// file of the target's name stays as it was until then. A new target is written in place (created
// exclusively, so it is ours to remove); an existing one is replaced by a file written under a temporary
// name (~qvN.tmp) beside it. Throws EArchiveError naming the target.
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
    std::string Temporary_; // what is removed unless committed: the target itself when it is new
    UniqueFile File_;
};
