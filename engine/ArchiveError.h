#pragma once

#include "SystemError.h"

// The one error type of the archive code; its message is what the user is shown. One that a system call
// on a file caused also carries the system's code and the file.
class EArchiveError : public ESystemError {
  public:
    using ESystemError::ESystemError;
};
