#pragma once

#include "InstallAccessories.h"

#include <cstddef>
#include <string>
#include <vector>

// The folders a run makes before its files, each with its missing parents. When one cannot be made, those
// made so far are removed again and the first failure is reported with what to do about it.
//
// For all users every folder made is protected from its creation on (CreateFolderForAllUsers), so that no
// user can ever open one of them to change it. Of the folders that exist already, those from OwnFrom (the
// product's own levels, a position in the path) must be closed to users: one that users may change is made
// again, protected, when it is empty, and refused when it holds anything or is a link. With CheckAbove,
// every existing folder above those must be closed to users too (else the path is refused): whoever may
// rename one of them could put a folder of their own where the product is.
class TMadeFolders {
  public:
    explicit TMadeFolders(TInstallScope Scope) : scope_(Scope) {}
    TMadeFolders(const TMadeFolders&) = delete;
    TMadeFolders& operator=(const TMadeFolders&) = delete;
    ~TMadeFolders();

    // The folder ends with a backslash.
    void Make(const std::string& Folder, std::size_t OwnFrom, bool CheckAbove);

    // The run goes on: the folders stay.
    void Keep() { kept_ = true; }

  private:
    bool Create(const std::string& folder);
    void CheckExisting(const std::string& whole, const std::string& folder, bool own, bool checkAbove);

    TInstallScope scope_;
    std::vector<std::string> made_;
    bool kept_ = false;
};

// The first existing folder above Folder (a canonical path ending with "\\"), its drive's root included,
// that lets users who are not administrators take the place of the folder below it; empty when none does.
std::string UnprotectedFolderAbove(const std::string& Folder);

// What refuses the folder of an installation for all users below such a folder Above.
std::string UnprotectedAboveMessage(const std::string& Folder, const std::string& Above);

// Why an existing folder of the product's own (without "\\" at its end) that users may change cannot be
// taken for all users (it is a link, or it holds something), or empty.
std::string TakeOverProblem(const std::string& Folder);
