#pragma once

#include <cstdint>

// One line on the terminal saying how far a long operation is, rewritten in place: bytes and percent.
// Silent when standard error is not a terminal, so that logs and pipes get nothing of it.
class ProgressLine {
  public:
    explicit ProgressLine(std::int64_t Total);
    ~ProgressLine() { Clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Redraws the line when the percentage has changed.
    void Update(std::int64_t Done);
    // Removes the line, before other output and at the end.
    void Clear();

  private:
    bool Active_;
    std::int64_t Total_;
    int Shown_ = -1;
};
