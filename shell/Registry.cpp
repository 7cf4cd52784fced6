#include "Registry.h"

#include "Format.h"
#include "Text.h"

#include <stdexcept>
#include <vector>

RegKey OpenKeyReadOnly(HKEY root, const std::string& path) {
    RegKey key;
    if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        key.reset();
    return key;
}

RegKey OpenKeyForWriting(HKEY root, const std::string& path, bool create) {
    RegKey key;
    LONG status = create ? RegCreateKeyExW(root, Wide(path).c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                                           nullptr, key.put(), nullptr)
                         : RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ | KEY_WRITE, key.put());
    if (status != ERROR_SUCCESS)
        key.reset();
    return key;
}

void CreateKey(HKEY root, const std::string& path) {
    if (!OpenKeyForWriting(root, path, true))
        throw std::runtime_error(Format("Failed to create key %s", path));
}

void WriteStringValue(const RegKey& key, const std::string& name, const std::string& value) {
    const std::wstring data = Wide(value);
    if (!key ||
        RegSetValueExW(key.get(), Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
        throw std::runtime_error(Format("Failed to set data for '%s'", name));
}

void WriteDwordValue(const RegKey& key, const std::string& name, DWORD value) {
    if (!key || RegSetValueExW(key.get(), Wide(name).c_str(), 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&value), sizeof value) != ERROR_SUCCESS)
        throw std::runtime_error(Format("Failed to set data for '%s'", name));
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
