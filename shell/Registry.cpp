#include "Registry.h"

#include "Format.h"
#include "SystemError.h"
#include "Text.h"

#include <stdexcept>
#include <vector>

RegKey OpenKeyReadOnly(HKEY root, const std::string& path, REGSAM view) {
    RegKey key;
    if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ | view, key.put()) != ERROR_SUCCESS)
        key.reset();
    return key;
}

RegKey OpenKeyForWriting(HKEY root, const std::string& path, bool create, REGSAM view) {
    RegKey key;
    const REGSAM access = KEY_READ | KEY_WRITE | view;
    LONG status =
        create ? RegCreateKeyExW(root, Wide(path).c_str(), 0, nullptr, 0, access, nullptr, key.put(), nullptr)
               : RegOpenKeyExW(root, Wide(path).c_str(), 0, access, key.put());
    if (status != ERROR_SUCCESS) {
        key.reset();
        SetLastError(static_cast<DWORD>(status));
    }
    return key;
}

namespace {

// The registry's functions return their status instead of leaving it as the last error.
[[noreturn]] void RaiseRegistryError(const std::string& message, LONG status) {
    throw ESystemError(message, static_cast<unsigned long>(status));
}

[[noreturn]] void RaiseCreateError(const std::string& path) {
    RaiseRegistryError(Format("Failed to create key %s", path), static_cast<LONG>(GetLastError()));
}

void CheckValueWritten(LONG status, const std::string& name) {
    if (status != ERROR_SUCCESS)
        RaiseRegistryError(Format("Failed to set data for '%s'", name), status);
}

} // namespace

void CreateKey(HKEY root, const std::string& path, REGSAM view) {
    if (!OpenKeyForWriting(root, path, true, view))
        RaiseCreateError(path);
}

void WriteStringValue(const RegKey& key, const std::string& name, const std::string& value) {
    const std::wstring data = Wide(value);
    CheckValueWritten(key ? RegSetValueExW(key.get(), Wide(name).c_str(), 0, REG_SZ,
                                           reinterpret_cast<const BYTE*>(data.c_str()),
                                           static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)))
                          : ERROR_INVALID_HANDLE,
                      name);
}

void WriteDwordValue(const RegKey& key, const std::string& name, DWORD value) {
    CheckValueWritten(key ? RegSetValueExW(key.get(), Wide(name).c_str(), 0, REG_DWORD,
                                           reinterpret_cast<const BYTE*>(&value), sizeof value)
                          : ERROR_INVALID_HANDLE,
                      name);
}

namespace {

// The view goes with every open, never taken for granted from the parent's handle.
TSavedKey SaveOpenKey(HKEY key, REGSAM view) {
    TSavedKey saved;
    saved.Existed = true;
    DWORD longestName = 0, longestData = 0, keyName = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &keyName, nullptr, nullptr, &longestName,
                     &longestData, nullptr, nullptr);
    for (DWORD index = 0;; ++index) {
        std::wstring name(longestName + 1, L'\0');
        std::vector<BYTE> data(longestData + 1);
        DWORD nameLength = longestName + 1, size = longestData + 1, type = 0;
        if (RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &size) !=
            ERROR_SUCCESS)
            break;
        name.resize(nameLength);
        data.resize(size);
        saved.Values.push_back({name, type, data});
    }
    for (DWORD index = 0;; ++index) {
        std::wstring name(keyName + 1, L'\0');
        DWORD nameLength = keyName + 1;
        if (RegEnumKeyExW(key, index, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        name.resize(nameLength);
        RegKey sub;
        if (RegOpenKeyExW(key, name.c_str(), 0, KEY_READ | view, sub.put()) == ERROR_SUCCESS)
            saved.Keys.emplace_back(name, SaveOpenKey(sub.get(), view));
    }
    return saved;
}

void RestoreOpenKey(HKEY key, const TSavedKey& saved, const std::string& path, REGSAM view) {
    for (const TSavedKey::TValue& value : saved.Values)
        CheckValueWritten(RegSetValueExW(key, value.Name.c_str(), 0, value.Type, value.Data.data(),
                                         static_cast<DWORD>(value.Data.size())),
                          Narrow(value.Name));
    for (const auto& [name, sub] : saved.Keys) {
        RegKey created;
        if (const LONG status = RegCreateKeyExW(key, name.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE | view,
                                                nullptr, created.put(), nullptr);
            status != ERROR_SUCCESS)
            RaiseRegistryError(Format("Failed to create key %s", path + "\\" + Narrow(name)), status);
        RestoreOpenKey(created.get(), sub, path + "\\" + Narrow(name), view);
    }
}

// The keys below first, each in the view, since RegDeleteTreeW takes none.
void DeleteKeyTree(HKEY root, const std::wstring& path, REGSAM view) {
    std::vector<std::wstring> names;
    if (RegKey key; RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, key.put()) == ERROR_SUCCESS)
        for (DWORD index = 0;; ++index) {
            wchar_t name[256];
            DWORD length = 256;
            if (RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            names.emplace_back(name, length);
        }
    for (const std::wstring& name : names)
        DeleteKeyTree(root, path + L"\\" + name, view);
    RegDeleteKeyExW(root, path.c_str(), view, 0);
}

} // namespace

TSavedKey SaveKey(HKEY root, const std::string& path, REGSAM view) {
    const RegKey key = OpenKeyReadOnly(root, path, view);
    return key ? SaveOpenKey(key.get(), view) : TSavedKey{};
}

void RestoreKey(HKEY root, const std::string& path, const TSavedKey& saved, REGSAM view) {
    DeleteKeyTree(root, Wide(path), view);
    if (!saved.Existed)
        return;
    const RegKey key = OpenKeyForWriting(root, path, true, view);
    if (!key)
        RaiseCreateError(path);
    RestoreOpenKey(key.get(), saved, path, view);
}

std::string ReadStringValue(const RegKey& key, const std::string& name) {
    if (!key)
        return {};
    const std::wstring wideName = Wide(name);
    std::vector<wchar_t> data(256);
    for (;;) {
        DWORD type = 0;
        auto size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        LONG status = RegQueryValueExW(key.get(), wideName.c_str(), nullptr, &type,
                                       reinterpret_cast<BYTE*>(data.data()), &size);
        if (status == ERROR_MORE_DATA) {
            data.resize(size / sizeof(wchar_t) + 1);
            continue;
        }
        if (status != ERROR_SUCCESS)
            return {};
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw std::runtime_error(Format("Invalid data type for '%s'", name));
        const std::wstring value(data.data(), size / sizeof(wchar_t));
        return Narrow(value.substr(0, value.find(L'\0')));
    }
}

std::optional<DWORD> ReadDwordValue(const RegKey& key, const std::string& name) {
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    if (!key ||
        RegQueryValueExW(key.get(), Wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return value;
}
