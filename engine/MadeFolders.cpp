/*
 * Makes a path of folders level by level and remembers those it made, so that a run that is not
 * kept takes them away again. Make walks down from the root and hands each folder that already
 * exists to CheckExisting, which for all users either accepts it, refuses it, or replaces an empty
 * one of the product's own with one closed to users. UnprotectedFolderAbove and TakeOverProblem
 * ask much the same questions without changing anything. Problems found while making folders leave
 * as exceptions with text for the user, and the destructor does the cleaning up.
 */
#include "MadeFolders.h"

#include "FolderPaths.h"
#include "HandleRemoval.h"
#include "InstallDatas.h"
#include "KernelHandle.h"
#include "NativeFiles.h"
#include "Product.h"
#include "Text.h"

#include <windows.h>
#include <stdexcept>
#include <vector>

namespace {

// The real folders a folder holds; false when it holds anything else (a file, a link) or cannot be read.
bool OnlyFolders(const std::string& folder, std::vector<std::string>& inside) {
    WIN32_FIND_DATAW found;
    const UniqueFindHandle search(FindFirstFileW(Wide(folder + "\\*").c_str(), &found));
    if (!search)
        return false;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        // A link counts as something else even when it leads to a folder, so the recursion never
        // leaves the tree.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return false;
        inside.push_back(folder + "\\" + Narrow(found.cFileName));
    } while (FindNextFileW(search.get(), &found));
    return true;
}

// Whether a folder holds anything but empty real folders (what a run of setup for one user leaves in the
// shared settings folder).
bool HoldsFiles(const std::string& folder) {
    std::vector<std::string> inside;
    // A folder that cannot be read counts as holding files, so it is refused rather than removed.
    if (!OnlyFolders(folder, inside))
        return true;
    for (const std::string& inner : inside)
        if (HoldsFiles(inner))
            return true;
    return false;
}

// The folder and the empty folders inside, deepest first, through handles that no link redirects.
THandleRemoval::TResult RemoveEmptyTree(THandleRemoval& walk, const std::string& folder) {
    std::vector<std::string> inside;
    // The result can be ignored: RemoveToMakeAgain has looked already, and a file that arrived
    // since keeps the folder from being removed as empty.
    OnlyFolders(folder, inside);
    // The first inner folder that does not go ends the walk, and its result, with its link or
    // error, is passed up unchanged.
    for (const std::string& inner : inside)
        if (const THandleRemoval::TResult result = RemoveEmptyTree(walk, inner);
            result.Outcome != THandleRemoval::TOutcome::Gone)
            return result;
    return walk.RemoveEmptyFolder(folder);
}

std::string LinkMessage(const std::string& folder) {
    return "The folder \"" + folder +
           "\" is a link to another place, which users who are not administrators may have made. Please "
           "remove the link, then try again.";
}

std::string HoldsFilesMessage(const std::string& folder) {
    return "The folder \"" + folder +
           "\" already exists and holds files, and users who are not administrators may change it, so "
           "setup cannot trust what it holds. Please move its files elsewhere or delete it, then try again.";
}

// Being noreturn, it also ends the cases of the switch in RemoveToMakeAgain that have no break.
[[noreturn]] void FailToMake(const std::string& folder, DWORD error) {
    throw std::runtime_error("Cannot create the folder \"" + folder + "\": " + SystemMessage(error) + ". " +
                             (error == ERROR_ACCESS_DENIED
                                  ? "Start setup as an administrator, or choose a folder of your own."
                                  : "Please choose another folder."));
}

// An empty folder that users may change goes, through handles that a link cannot redirect, to be made
// again closed to them; anything else is refused.
void RemoveToMakeAgain(const std::string& folder) {
    if (HoldsFiles(folder))
        throw std::runtime_error(HoldsFilesMessage(folder));
    // The walk starts at the parent, "C:\Apps" for "C:\Apps\Qv", so the folder must come without a
    // backslash at its end.
    THandleRemoval walk(folder.substr(0, folder.find_last_of('\\')));
    const THandleRemoval::TResult result = RemoveEmptyTree(walk, folder);
    switch (result.Outcome) {
    case THandleRemoval::TOutcome::Gone:
        return;
    case THandleRemoval::TOutcome::Link:
        throw std::runtime_error(LinkMessage(result.Link));
    case THandleRemoval::TOutcome::Refused:
        // A file may have been put there after HoldsFiles looked, so the user gets the same
        // message as for one found then.
        if (result.Error == ERROR_DIR_NOT_EMPTY)
            throw std::runtime_error(HoldsFilesMessage(folder));
        FailToMake(folder, result.Error);
    case THandleRemoval::TOutcome::StillThere:
        FailToMake(folder, ERROR_ALREADY_EXISTS);
    }
}

// A drive or share that is not there holds no one's folders; making the folder then fails on its own.
bool RootOpenToUsers(const std::string& root) {
    return GetFileAttributesW(Wide(root).c_str()) != INVALID_FILE_ATTRIBUTES &&
           !OnlyAdministratorsRemoveFrom(root);
}

} // namespace

// Returns the topmost place above Folder that users may change, starting with the root, or an
// empty string when none is found or the path has no root.
std::string UnprotectedFolderAbove(const std::string& Folder) {
    const std::size_t root = RootLength(Folder);
    if (root == std::string::npos)
        return {};
    if (RootOpenToUsers(Folder.substr(0, root)))
        return Folder.substr(0, root);
    // The backslash at the end of Folder stops the loop, so for "C:\Apps\Qv\" it asks about
    // "C:\Apps" but not about Qv itself.
    for (std::size_t end = Folder.find('\\', root); end != std::string::npos && end + 1 < Folder.size();
         end = Folder.find('\\', end + 1)) {
        const std::string above = Folder.substr(0, end);
        // Nothing exists below the first missing folder, so there is nothing further to ask about.
        if (GetFileAttributesW(Wide(above).c_str()) == INVALID_FILE_ATTRIBUTES)
            return {};
        if (!OnlyAdministratorsChange(above))
            return above;
    }
    return {};
}

std::string UnprotectedAboveMessage(const std::string& Folder, const std::string& Above) {
    return "Setup cannot install " + ProductName + " for all users into \"" + Folder +
           "\": users who are not administrators may change the folder \"" + Above +
           "\" above it, so they could put a folder of their own in its place. Please choose a folder "
           "inside \"" +
           GetProgramFilesDir() + "\", or a folder that only administrators may change.";
}

// Foretells, without touching the folder, whether CheckExisting would refuse it as the product's
// own for all users; an empty string means no objection. An open folder with only empty folders
// inside passes, since it can be made again.
std::string TakeOverProblem(const std::string& Folder) {
    if (IsLink(Folder))
        return LinkMessage(Folder);
    return IsFolder(Folder) && !OnlyAdministratorsChange(Folder) && HoldsFiles(Folder)
               ? HoldsFilesMessage(Folder)
               : std::string();
}

// Goes backwards so that inner folders go before those that hold them. RemoveDirectoryW fails on a
// folder that is not empty, so one that has been given files stays.
TMadeFolders::~TMadeFolders() {
    if (!kept_)
        for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder)
            RemoveDirectoryW(Wide(*folder).c_str());
}

// On false the callers read GetLastError, so nothing that could change it may come between.
bool TMadeFolders::Create(const std::string& folder) {
    return scope_ == TInstallScope::AllUsers ? CreateFolderForAllUsers(folder)
                                             : CreateDirectoryW(Wide(folder).c_str(), nullptr);
}

void TMadeFolders::CheckExisting(const std::string& whole, const std::string& folder, bool own,
                                 bool checkAbove) {
    if (scope_ != TInstallScope::AllUsers)
        return;
    // Folders above the product's own are only checked, never replaced, as they may belong to
    // others.
    if (!own) {
        if (checkAbove && !OnlyAdministratorsChange(folder))
            throw std::runtime_error(UnprotectedAboveMessage(whole, folder));
        return;
    }
    // A link of the product's own could be turned to another place whenever its owner likes.
    if (IsLink(folder))
        throw std::runtime_error(LinkMessage(folder));
    if (OnlyAdministratorsChange(folder))
        return;
    RemoveToMakeAgain(folder);
    // If someone else makes the folder again in the meantime, this fails instead of accepting
    // theirs.
    if (!Create(folder))
        FailToMake(folder, GetLastError());
    // From here it counts as made by this run, so the destructor removes it too, though a folder
    // stood there before.
    made_.push_back(folder);
}

// Folder must end with a backslash, since a level is made only where one ends it. OwnFrom is
// compared with the position of that backslash: in "C:\Apps\Maker\Name\" with OwnFrom 8, Apps ends
// at 7 and is not the product's own, while Maker at 13 and Name at 18 are.
void TMadeFolders::Make(const std::string& Folder, std::size_t OwnFrom, bool CheckAbove) {
    // The drive, or the server and share of a UNC path, exist or not; only the folders below are made.
    const std::size_t root = RootLength(Folder);
    // Comes before the loop so that a refusal leaves no folder behind.
    if (scope_ == TInstallScope::AllUsers && CheckAbove && root != std::string::npos &&
        RootOpenToUsers(Folder.substr(0, root)))
        throw std::runtime_error(UnprotectedAboveMessage(Folder, Folder.substr(0, root)));
    DWORD error = ERROR_SUCCESS;
    // Without a root the search starts at 1, so a leading backslash does not yield an empty name.
    // The first real error ends the loop and is kept for the message.
    for (std::size_t end = Folder.find('\\', root == std::string::npos ? 1 : root);
         end != std::string::npos && error == ERROR_SUCCESS; end = Folder.find('\\', end + 1)) {
        const std::string part = Folder.substr(0, end);
        if (Create(part))
            made_.push_back(part);
        else if (GetLastError() != ERROR_ALREADY_EXISTS)
            error = GetLastError();
        else if (const DWORD found = GetFileAttributesW(Wide(part).c_str());
                 found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY))
            CheckExisting(Folder, part, end >= OwnFrom, CheckAbove);
    }
    // What counts is whether the folder is there now: an error at a level above does not matter if
    // the whole path exists.
    const DWORD attributes = GetFileAttributesW(Wide(Folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        FailToMake(Folder, error != ERROR_SUCCESS                  ? error
                           : attributes == INVALID_FILE_ATTRIBUTES ? GetLastError()
                                                                   : ERROR_DIRECTORY);
    // A drive that keeps no access lists cannot keep users out.
    if (scope_ == TInstallScope::AllUsers && !OnlyAdministratorsChange(Folder))
        throw std::runtime_error(
            "Setup cannot keep users who are not administrators from changing the folder \"" +
            Folder.substr(0, Folder.size() - 1) +
            "\": its drive keeps no access lists, or they cannot be set there. Please "
            "choose a folder on a drive that keeps access lists (NTFS), such as one inside "
            "Program Files.");
}
