#include "MadeFolders.h"

#include "FolderPaths.h"
#include "InstallDatas.h"
#include "KernelHandle.h"
#include "Product.h"
#include "Text.h"

#include <windows.h>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// The folder itself, not what a link there leads to, held so that no one can rename or delete it.
UniqueFileHandle OpenOwnFolder(const std::string& folder) {
    return UniqueFileHandle(CreateFileW(Wide(folder).c_str(),
                                        DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Asked of the handle and of the name: Wine's handles follow a link to where it leads, but its names
// still show it.
bool IsLink(HANDLE folder, const std::string& name) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const DWORD attributes = GetFileAttributesW(Wide(name).c_str());
    return !GetFileInformationByHandleEx(folder, FileAttributeTagInfo, &tag, sizeof tag) ||
           (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
           (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT));
}

// The names a folder holds, with their attributes; none when they cannot be read.
std::optional<std::vector<std::pair<std::wstring, DWORD>>> Entries(HANDLE folder) {
    std::vector<std::pair<std::wstring, DWORD>> entries;
    alignas(8) unsigned char buffer[4096];
    for (FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;; kind = FileIdBothDirectoryInfo) {
        if (!GetFileInformationByHandleEx(folder, kind, buffer, sizeof buffer))
            return GetLastError() == ERROR_NO_MORE_FILES ? std::optional(entries) : std::nullopt;
        for (const unsigned char* at = buffer;;
             at += reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at)->NextEntryOffset) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..")
                entries.emplace_back(std::move(name), entry->FileAttributes);
            if (entry->NextEntryOffset == 0)
                break;
        }
    }
}

// Whether a folder that users may change holds anything but empty folders (what a run of setup for one
// user leaves in the shared settings folder): a file, or a link. Each folder inside is looked at through
// a handle of its own; with Remove, each goes through it once it is found empty.
bool HoldsFiles(HANDLE folder, const std::string& path, bool remove) {
    const auto entries = Entries(folder);
    if (!entries)
        return true;
    for (const auto& [name, attributes] : *entries) {
        const std::string inner = path + "\\" + Narrow(name);
        const UniqueFileHandle handle =
            attributes & FILE_ATTRIBUTE_DIRECTORY ? OpenOwnFolder(inner) : UniqueFileHandle();
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (!handle || IsLink(handle.get(), inner) || HoldsFiles(handle.get(), inner, remove) ||
            (remove && !SetFileInformationByHandle(handle.get(), FileDispositionInfo, &disposition,
                                                   sizeof disposition)))
            return true;
    }
    return false;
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

[[noreturn]] void FailToMake(const std::string& folder, DWORD error) {
    throw std::runtime_error("Cannot create the folder \"" + folder + "\": " + SystemMessage(error) + ". " +
                             (error == ERROR_ACCESS_DENIED
                                  ? "Start setup as an administrator, or choose a folder of your own."
                                  : "Please choose another folder."));
}

// An empty folder that users may change goes, through a handle that a link cannot redirect, to be made
// again closed to them; anything else is refused.
void RemoveToMakeAgain(const std::string& folder) {
    const UniqueFileHandle handle = OpenOwnFolder(folder);
    if (!handle)
        FailToMake(folder, GetLastError());
    if (IsLink(handle.get(), folder))
        throw std::runtime_error(LinkMessage(folder));
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (HoldsFiles(handle.get(), folder, false) || HoldsFiles(handle.get(), folder, true))
        throw std::runtime_error(HoldsFilesMessage(folder));
    if (!SetFileInformationByHandle(handle.get(), FileDispositionInfo, &disposition, sizeof disposition))
        throw std::runtime_error(GetLastError() == ERROR_DIR_NOT_EMPTY
                                     ? HoldsFilesMessage(folder)
                                     : "Cannot remove the folder \"" + folder +
                                           "\" to make it again: " + SystemMessage(GetLastError()) + ".");
}

// A drive or share that is not there holds no one's folders; making the folder then fails on its own.
bool RootOpenToUsers(const std::string& root) {
    return GetFileAttributesW(Wide(root).c_str()) != INVALID_FILE_ATTRIBUTES &&
           !OnlyAdministratorsRemoveFrom(root);
}

} // namespace

std::string UnprotectedFolderAbove(const std::string& Folder) {
    const std::size_t root = RootLength(Folder);
    if (root == std::string::npos)
        return {};
    if (RootOpenToUsers(Folder.substr(0, root)))
        return Folder.substr(0, root);
    for (std::size_t end = Folder.find('\\', root); end != std::string::npos && end + 1 < Folder.size();
         end = Folder.find('\\', end + 1)) {
        const std::string above = Folder.substr(0, end);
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

std::string TakeOverProblem(const std::string& Folder) {
    const UniqueFileHandle handle = OpenOwnFolder(Folder);
    if (!handle)
        return {};
    if (IsLink(handle.get(), Folder))
        return LinkMessage(Folder);
    return !OnlyAdministratorsChange(Folder) && HoldsFiles(handle.get(), Folder, false)
               ? HoldsFilesMessage(Folder)
               : std::string();
}

TMadeFolders::~TMadeFolders() {
    if (!kept_)
        for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder)
            RemoveDirectoryW(Wide(*folder).c_str());
}

bool TMadeFolders::Create(const std::string& folder) {
    return scope_ == TInstallScope::AllUsers ? CreateFolderForAllUsers(folder)
                                             : CreateDirectoryW(Wide(folder).c_str(), nullptr);
}

void TMadeFolders::CheckExisting(const std::string& whole, const std::string& folder, bool own,
                                 bool checkAbove) {
    if (scope_ != TInstallScope::AllUsers)
        return;
    if (!own) {
        if (checkAbove && !OnlyAdministratorsChange(folder))
            throw std::runtime_error(UnprotectedAboveMessage(whole, folder));
        return;
    }
    // A link of the product's own could be turned to another place whenever its owner likes.
    if (const UniqueFileHandle handle = OpenOwnFolder(folder); handle && IsLink(handle.get(), folder))
        throw std::runtime_error(LinkMessage(folder));
    if (OnlyAdministratorsChange(folder))
        return;
    RemoveToMakeAgain(folder);
    if (!Create(folder))
        FailToMake(folder, GetLastError());
    made_.push_back(folder);
}

void TMadeFolders::Make(const std::string& Folder, std::size_t OwnFrom, bool CheckAbove) {
    // The drive, or the server and share of a UNC path, exist or not; only the folders below are made.
    const std::size_t root = RootLength(Folder);
    if (scope_ == TInstallScope::AllUsers && CheckAbove && root != std::string::npos &&
        RootOpenToUsers(Folder.substr(0, root)))
        throw std::runtime_error(UnprotectedAboveMessage(Folder, Folder.substr(0, root)));
    DWORD error = ERROR_SUCCESS;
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
