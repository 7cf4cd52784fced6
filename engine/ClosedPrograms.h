#pragma once

#include <string>
#include <vector>

// Programs of the program folder that the run closed, started again when the run ends, if asked to
// (RestartApplications).
class TClosedPrograms {
  public:
    TClosedPrograms() = default;
    TClosedPrograms(const TClosedPrograms&) = delete;
    TClosedPrograms& operator=(const TClosedPrograms&) = delete;
    ~TClosedPrograms();

    // Closes the programs of the program folder that hold any of the files, once OnCloseApplications
    // agrees. True when it closed any.
    bool Close(const std::vector<std::string>& Paths);

  private:
    std::vector<std::string> images_;
};
