#pragma once

#include <windows.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TStagedFiles;

// The earlier installation's files that the new payload no longer has go in the same commit, kept for the
// rollback like the replaced ones; their sub-folders go with the backups once empty. A file changed after
// that installation is the user's now: it stays, and is reported.
class TDroppedFiles {
  public:
    // Folder ends with "\\"; Names are the earlier installation's list of its files.
    TDroppedFiles(const std::string& Folder, std::vector<std::string> Names);

    // Hands the dropped files to the run's commit; Report names each one that stays, and why.
    void Remove(TStagedFiles& Files, const std::function<void(const std::string&)>& Report);

  private:
    std::string folder_;
    std::vector<std::string> names_;
    std::optional<FILETIME> installed_;
};
