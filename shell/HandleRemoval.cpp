#include "HandleRemoval.h"

#include "FinalPath.h"
#include "Text.h"

#include <windows.h>
#include <algorithm>
#include <stdexcept>
#include <winternl.h>

namespace {

// Opening a name inside a folder's handle has no call of the Windows API: ntdll's own, looked up in the
// module that every process has, so that nothing is loaded.
struct TNative {
    template <typename Function> static Function Get(const char* name) {
        const auto found = reinterpret_cast<Function>(
            reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
        if (!found)
            throw std::runtime_error(std::string("The system has no ") + name + ".");
        return found;
    }
    decltype(&NtCreateFile) Open = Get<decltype(&NtCreateFile)>("NtCreateFile");
    decltype(&RtlNtStatusToDosError) ErrorOf = Get<decltype(&RtlNtStatusToDosError)>("RtlNtStatusToDosError");
};

const TNative& Native() {
    static const TNative native;
    return native;
}

// A folder on the way is held without delete sharing: nobody renames, deletes or replaces it meanwhile.
const DWORD HeldSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
const DWORD AnySharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The name inside the folder's handle, never through a link (Windows opens the link itself; Wine follows
// one made from Linux, which the place it shows then gives away). As the system's error.
DWORD OpenInside(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG sharing, ULONG kind,
                 UniqueFileHandle& opened) {
    UNICODE_STRING text{};
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE handle = nullptr;
    const NTSTATUS result = Native().Open(&handle, access | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes,
                                          &status, nullptr, 0, sharing, FILE_OPEN,
                                          kind | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT |
                                              FILE_SYNCHRONOUS_IO_NONALERT,
                                          nullptr, 0);
    if (!NT_SUCCESS(result))
        return Native().ErrorOf(result);
    opened.reset(handle);
    return ERROR_SUCCESS;
}

bool NotFound(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.ends_with('\\') ? folder + name : folder + "\\" + name;
}

} // namespace

THandleRemoval::THandleRemoval(const std::string& Root) : root_(Root) {
    // A drive's root keeps its separator, and gets one: "C:" alone is the current folder of that drive.
    while (root_.size() > 3 && root_.ends_with('\\'))
        root_.pop_back();
    if (root_.size() == 2 && root_[1] == ':')
        root_ += '\\';
}

bool THandleRemoval::Below(const std::string& Path) const {
    const std::string prefix = Joined(root_, "");
    return Path.size() > prefix.size() && SameText(std::string_view(Path).substr(0, prefix.size()), prefix) &&
           Path.find_first_not_of('\\', prefix.size()) != std::string::npos;
}

THandleRemoval::TResult THandleRemoval::RemoveFile(const std::string& Path) {
    return Remove(Path, false);
}

THandleRemoval::TResult THandleRemoval::RemoveEmptyFolder(const std::string& Path) {
    return Remove(Path, true);
}

std::vector<std::string> THandleRemoval::NamesBelow(const std::string& path) const {
    if (!Below(path))
        throw std::invalid_argument(path + ": it is not inside \"" + root_ + "\"; it was left as it is");
    std::vector<std::string> names;
    for (std::size_t start = Joined(root_, "").size(); start < path.size();) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        const std::string name = path.substr(start, end - start);
        // A level that leads back up would leave the root by its text.
        if (name == "." || name == "..")
            throw std::invalid_argument(path + ": it is not inside \"" + root_ + "\"; it was left as it is");
        if (!name.empty())
            names.push_back(name);
        start = end + 1;
    }
    return names;
}

bool THandleRemoval::InPlace(HANDLE object, const std::string& names) const {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return GetFileInformationByHandleEx(object, FileAttributeTagInfo, &tag, sizeof tag) &&
           !(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           SameText(FinalPathOf(object), Joined(rootFinal_, names));
}

HANDLE THandleRemoval::HeldParent(const std::vector<std::string>& names, TResult& stop) {
    if (rootFinal_.empty()) {
        rootFolder_.reset(CreateFileW(Wide(root_).c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE, HeldSharing,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (rootFolder_)
            rootFinal_ = FinalPathOf(rootFolder_.get());
        if (rootFinal_.empty()) {
            const DWORD error = GetLastError();
            rootFolder_.reset();
            stop = {NotFound(error) ? TOutcome::Gone : TOutcome::Refused, error, {}};
            return nullptr;
        }
    }
    HANDLE parent = rootFolder_.get();
    std::string level;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        level = Joined(level, names[i]);
        const auto held = std::find_if(held_.begin(), held_.end(),
                                       [&](const THeld& folder) { return SameText(folder.Names, level); });
        if (held != held_.end()) {
            parent = held->Folder.get();
            continue;
        }
        UniqueFileHandle folder;
        // A level that is missing or a file holds nothing.
        if (const DWORD error =
                OpenInside(parent, Wide(names[i]), 0, HeldSharing, FILE_DIRECTORY_FILE, folder)) {
            const bool none = NotFound(error) || error == ERROR_DIRECTORY;
            stop = {none ? TOutcome::Gone : TOutcome::Refused, error, {}};
            return nullptr;
        }
        if (!InPlace(folder.get(), level)) {
            stop = {TOutcome::Link, ERROR_SUCCESS, Joined(root_, level)};
            return nullptr;
        }
        parent = folder.get();
        held_.push_back({level, std::move(folder)});
    }
    return parent;
}

void THandleRemoval::Release(const std::string& names) {
    std::erase_if(held_, [&](const THeld& folder) {
        return SameText(folder.Names, names) ||
               (folder.Names.size() > names.size() &&
                SameText(std::string_view(folder.Names).substr(0, names.size() + 1), names + "\\"));
    });
}

THandleRemoval::TResult THandleRemoval::Remove(const std::string& path, bool folder) {
    const std::vector<std::string> names = NamesBelow(path);
    TResult result;
    const HANDLE parent = HeldParent(names, result);
    if (!parent)
        return result;
    std::string joined;
    for (const std::string& name : names)
        joined = Joined(joined, name);
    // Its own handle, held while files below it went, would keep a delete from the system.
    if (folder)
        Release(joined);
    const std::wstring name = Wide(names.back());
    UniqueFileHandle target;
    // Shared for deleting as DeleteFileW does: whatever renames it now moves what was checked.
    if (const DWORD error = OpenInside(parent, name, DELETE, AnySharing,
                                       folder ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE, target))
        return {NotFound(error) ? TOutcome::Gone : TOutcome::Refused, error, {}};
    if (!InPlace(target.get(), joined))
        return {TOutcome::Link, ERROR_SUCCESS, path};
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(target.get(), FileDispositionInfo, &disposition, sizeof disposition))
        return {TOutcome::Refused, GetLastError(), {}};
    target.reset();
    // Gone only when the name is: looked up in the same held folder, whatever its path leads to now.
    UniqueFileHandle left;
    const DWORD error = OpenInside(parent, name, 0, AnySharing, 0, left);
    return {NotFound(error) ? TOutcome::Gone : TOutcome::StillThere, ERROR_SUCCESS, {}};
}
