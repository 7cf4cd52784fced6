#pragma once

#include <stdexcept>
#include <string>

// The one error type of the archive code; its message is what the user is shown. One that a system call
// on a file caused also carries the system's code (GetLastError's on Windows, errno's elsewhere) and the
// file, so that exit codes and logs are taken from them, never from the message.
class EArchiveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    EArchiveError(const std::string& Message, unsigned long SystemCode, std::string Path)
        : std::runtime_error(Message), systemCode_(SystemCode), path_(std::move(Path)) {}

    unsigned long SystemCode() const noexcept { return systemCode_; }
    const std::string& Path() const noexcept { return path_; }

  private:
    unsigned long systemCode_ = 0;
    std::string path_;
};
