#pragma once

#include <stdexcept>

// The one error type of the archive code; its message is what the user is shown.
class EArchiveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
