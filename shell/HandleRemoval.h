#pragma once

#include "KernelHandle.h"

#include <windows.h>
#include <string>
#include <vector>

// Deletes files and empty folders below a trusted folder through handles, never by a name that someone
// else may redirect meanwhile: an elevated run that deleted by name would delete whatever a user's link in
// its path leads to. The trusted folder, above which nothing is removed, is opened as any program opens
// it, so the system's own links (such as "All Users") may lead to it. Below it each level is opened from
// its parent's handle without following a link, checked through its own handle to be no link and to lie
// where its path says, and held without delete sharing, so that nobody renames or replaces it while the
// removal lasts; what is deleted is what was checked, through the handle it was checked with.
class THandleRemoval {
  public:
    enum class TOutcome {
        // The name is gone, or was never there.
        Gone,
        // The system refused: Error says why (ERROR_DIR_NOT_EMPTY for a folder that holds anything).
        Refused,
        // The delete succeeded and the name stays: another program holds it open with delete sharing (it
        // goes when that one closes it), or the system refused to unlink it (Wine when Linux does).
        StillThere,
        // Link, a folder on the way or the name itself, leads to another place: nothing was touched.
        Link,
    };
    struct TResult {
        TOutcome Outcome = TOutcome::Gone;
        DWORD Error = ERROR_SUCCESS;
        std::string Link;
    };

    // Root with or without a final "\".
    explicit THandleRemoval(const std::string& Root);

    // Whether the path lies below the root (not the root itself), as their texts say.
    bool Below(const std::string& Path) const;

    // The path must lie below the root (std::invalid_argument otherwise).
    TResult RemoveFile(const std::string& Path);
    // Only when it is empty.
    TResult RemoveEmptyFolder(const std::string& Path);

  private:
    struct THeld {
        std::string Names; // below the root, joined by "\"
        UniqueFileHandle Folder;
    };

    TResult Remove(const std::string& path, bool folder);
    // The levels of the path below the root.
    std::vector<std::string> NamesBelow(const std::string& path) const;
    // The folder holding the last of the names, opened and checked level by level from the root and held;
    // null, with the outcome that ends the removal there, when that cannot be had.
    HANDLE HeldParent(const std::vector<std::string>& names, TResult& stop);
    // Lets go of the folder and of the folders held below it.
    void Release(const std::string& names);
    // Whether the object lies where the names below the root say and is no link.
    bool InPlace(HANDLE object, const std::string& names) const;

    std::string root_;
    UniqueFileHandle rootFolder_;
    std::string rootFinal_;
    std::vector<THeld> held_;
};
