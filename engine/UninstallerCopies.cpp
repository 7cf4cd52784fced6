#include "UninstallerCopies.h"

#include "FinalPath.h"
#include "InstallLayout.h"
#include "KernelHandle.h"
#include "Registry.h"
#include "Text.h"

#include <windows.h>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

const REGSAM View = KEY_WOW64_64KEY;

HKEY RootOf(TInstallScope scope) {
    return scope == TInstallScope::AllUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

std::string RootName(TInstallScope scope) {
    return scope == TInstallScope::AllUsers ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// CreateFileW's failure is INVALID_HANDLE_VALUE, a kernel handle's none is null; the error stays.
UniqueKernelHandle Open(const std::string& path, DWORD access, DWORD sharing, DWORD flags) {
    const std::wstring name = Wide(path);
    const HANDLE file = CreateFileW(name.c_str(), access, sharing, nullptr, OPEN_EXISTING, flags, nullptr);
    return UniqueKernelHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

// A file (directory 0) or a folder (FILE_ATTRIBUTE_DIRECTORY) of its own, not a link or any other reparse
// point.
bool IsPlain(HANDLE handle, DWORD directory) {
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileInformationByHandle(handle, &information) &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == directory &&
           !(information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Through the handle: whatever becomes of the name meanwhile, what goes is what was checked.
void DeleteThrough(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

bool NotFound(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::vector<std::string> ReadRecord(TInstallScope scope) {
    const RegKey key = OpenKeyReadOnly(RootOf(scope), Layout::ProductKey(), View);
    if (!key)
        return {};
    const std::wstring name = Wide(UninstallerCopiesValue);
    std::wstring data(1024, L'\0');
    for (;;) {
        DWORD type = 0;
        auto size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        const LONG status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type,
                                             reinterpret_cast<BYTE*>(data.data()), &size);
        if (status == ERROR_MORE_DATA) {
            data.resize(size / sizeof(wchar_t) + 1);
            continue;
        }
        if (status != ERROR_SUCCESS || type != REG_MULTI_SZ)
            return {};
        data.resize(size / sizeof(wchar_t));
        break;
    }
    std::vector<std::string> folders;
    for (std::size_t start = 0; start < data.size();) {
        const std::size_t end = std::min(data.find(L'\0', start), data.size());
        if (end > start)
            folders.push_back(Narrow(data.substr(start, end - start)));
        start = end + 1;
    }
    return folders;
}

[[noreturn]] void RaiseRecordError(TInstallScope scope, LONG status) {
    throw std::runtime_error("Cannot keep the list of the uninstaller's temporary folders in \"" +
                             RootName(scope) + "\\" + Layout::ProductKey() + "\": " + SystemMessage(status) +
                             ".");
}

// Unless it holds anything else.
bool DeleteEmptyKey(HKEY root, const std::string& path) {
    RegKey key;
    DWORD keys = 0, values = 0;
    if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ | View, key.put()) != ERROR_SUCCESS ||
        RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        keys != 0 || values != 0)
        return false;
    key.reset();
    return RegDeleteKeyExW(root, Wide(path).c_str(), View, 0) == ERROR_SUCCESS;
}

// The record's key goes with its last line, and the maker's key above it when that holds nothing else
// either: the product keeps nothing else there.
void DeleteRecord(TInstallScope scope) {
    const HKEY root = RootOf(scope);
    if (RegKey key; RegOpenKeyExW(root, Wide(Layout::ProductKey()).c_str(), 0, KEY_SET_VALUE | View,
                                  key.put()) == ERROR_SUCCESS)
        if (const LONG status = RegDeleteValueW(key.get(), Wide(UninstallerCopiesValue).c_str());
            status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            RaiseRecordError(scope, status);
    const std::string key = Layout::ProductKey();
    if (DeleteEmptyKey(root, key))
        DeleteEmptyKey(root, key.substr(0, key.rfind('\\')));
}

void WriteRecord(TInstallScope scope, const std::vector<std::string>& folders) {
    if (folders.empty())
        return DeleteRecord(scope);
    std::wstring data;
    for (const std::string& folder : folders)
        data += Wide(folder) + L'\0';
    data += L'\0';
    RegKey key;
    LONG status = RegCreateKeyExW(RootOf(scope), Wide(Layout::ProductKey()).c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE | View, nullptr, key.put(), nullptr);
    if (status == ERROR_SUCCESS)
        status = RegSetValueExW(key.get(), Wide(UninstallerCopiesValue).c_str(), 0, REG_MULTI_SZ,
                                reinterpret_cast<const BYTE*>(data.c_str()),
                                static_cast<DWORD>(data.size() * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS)
        RaiseRecordError(scope, status);
    // The copy's folder may outlive a power cut: so must its line.
    RegFlushKey(key.get());
}

// Whether the record may let go of the folder: it is gone, or it is no copy's folder, which stays as it is.
bool RemoveLeftCopy(const std::string& folder, const std::string& temporary) {
    const std::size_t nameStart = folder.rfind('\\') + 1;
    const std::string name = folder.substr(nameStart);
    const std::string prefix = Layout::UninstallerCopyPrefix();
    if (!SameText(folder.substr(0, nameStart), temporary) || !SameText(name.substr(0, prefix.size()), prefix))
        return true;
    // Without delete sharing, so that nobody renames or replaces it while it is checked and emptied; a
    // running copy's, which its copy holds so too, is not opened at all.
    UniqueKernelHandle held =
        Open(folder, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    if (!held)
        return NotFound(GetLastError());
    // A link opened as what it leads to, as Wine opens one made from Linux, is somewhere else.
    if (!IsPlain(held.get(), FILE_ATTRIBUTE_DIRECTORY) || !SameText(FinalPathOf(held.get()), folder))
        return true;
    const std::string copy = folder + "\\" + Layout::Uninstaller;
    if (const UniqueKernelHandle file = Open(copy, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                             FILE_SHARE_READ, FILE_FLAG_OPEN_REPARSE_POINT);
        file && IsPlain(file.get(), 0) && SameText(FinalPathOf(file.get()), copy))
        DeleteThrough(file.get());
    // It goes once its last handle is closed; one that holds anything else stays.
    DeleteThrough(held.get());
    held.reset();
    return GetFileAttributesW(Wide(folder).c_str()) == INVALID_FILE_ATTRIBUTES && NotFound(GetLastError());
}

} // namespace

std::string UninstallerCopiesFolder(TInstallScope Scope) {
    wchar_t path[MAX_PATH + 1] = {};
    std::string folder;
    if (Scope == TInstallScope::AllUsers) {
        // The shared Windows folder's, since on a terminal server a program's own Windows folder may be
        // one in the user's profile.
        const UINT length = GetSystemWindowsDirectoryW(path, MAX_PATH + 1);
        if (length == 0 || length > MAX_PATH)
            throw std::runtime_error("Cannot find the Windows folder: " + SystemMessage(GetLastError()));
        folder = Narrow(path);
        folder += folder.ends_with('\\') ? "Temp" : "\\Temp";
    } else {
        const DWORD length = GetTempPathW(MAX_PATH + 1, path);
        if (length == 0 || length > MAX_PATH)
            throw std::runtime_error("Cannot find the temporary folder: " + SystemMessage(GetLastError()));
        folder = Narrow(path);
    }
    const UniqueKernelHandle held =
        Open(folder, FILE_READ_ATTRIBUTES | SYNCHRONIZE,
             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_FLAG_BACKUP_SEMANTICS);
    const std::string final = held ? FinalPathOf(held.get()) : std::string();
    if (final.empty())
        throw std::runtime_error("Cannot open the temporary folder \"" + folder +
                                 "\": " + SystemMessage(GetLastError()) + ".");
    return final.ends_with('\\') ? final : final + "\\";
}

void RecordUninstallerCopy(TInstallScope Scope, const std::string& Folder) {
    std::vector<std::string> folders = ReadRecord(Scope);
    folders.push_back(Folder);
    WriteRecord(Scope, folders);
}

void ForgetUninstallerCopy(TInstallScope Scope, const std::string& Folder) {
    std::vector<std::string> folders = ReadRecord(Scope);
    std::erase_if(folders, [&](const std::string& folder) { return SameText(folder, Folder); });
    WriteRecord(Scope, folders);
}

void RemoveLeftUninstallerCopies() {
    const TInstallScope scope = GetInstallScope();
    try {
        const std::vector<std::string> recorded = ReadRecord(scope);
        if (recorded.empty())
            return;
        const std::string temporary = UninstallerCopiesFolder(scope);
        std::vector<std::string> kept;
        for (const std::string& folder : recorded)
            if (!RemoveLeftCopy(folder, temporary))
                kept.push_back(folder);
        if (kept.size() != recorded.size())
            WriteRecord(scope, kept);
    } catch (const std::exception&) {
        // The next run tries again.
    }
}
