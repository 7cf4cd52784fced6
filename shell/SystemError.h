#pragma once

#include <stdexcept>
#include <string>
#include <utility>

// An error whose message is what the user is shown, with what exit codes and logs are taken from instead:
// the system's code of the call that failed (GetLastError's or a registry status on Windows, errno's
// elsewhere; 0 for none) and the file it was on, if any.
class ESystemError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    // MessageNamesFile for a message that names the file and the system's reason itself already.
    ESystemError(const std::string& Message, unsigned long SystemCode, std::string Path = {},
                 bool MessageNamesFile = false)
        : std::runtime_error(Message), systemCode_(SystemCode), path_(std::move(Path)),
          messageNamesFile_(MessageNamesFile) {}

    unsigned long SystemCode() const noexcept { return systemCode_; }
    const std::string& Path() const noexcept { return path_; }
    bool MessageNamesFile() const noexcept { return messageNamesFile_; }

  private:
    unsigned long systemCode_ = 0;
    std::string path_;
    bool messageNamesFile_ = false;
};
