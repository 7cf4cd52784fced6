#pragma once

// The log of a run without a person: UTF-8 lines, each with its time, written as they happen so that a
// run that is stopped still leaves what it did.

#include "TextFiles.h"

#include <string>

class TRunLog {
  public:
    // No log: every line is dropped.
    TRunLog() = default;
    // A new file at Path (one that is there is replaced), or, with Append, the end of one that exists.
    // Raises a message naming the file and the reason when it cannot be written, or, before any of it
    // changes, when it is a link, a device or pipe, or a file with more than one name, and, for an
    // elevated run, when users who are not administrators may change its folder.
    TRunLog(const std::string& Path, bool Append);

    // A log of its own in the user's temporary folder, under a name nobody has taken ("Prefix YYYYMMDD
    // HHMMSS.log", a number added when needed), so that no file planted there is written through.
    static TRunLog NewTemporary(const std::string& Prefix);

    void Write(const std::string& Line);
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    UniqueFileHandle file_;
};
