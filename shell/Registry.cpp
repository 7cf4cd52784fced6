#include "Registry.h"

#include "Format.h"

#include <stdexcept>
#include <vector>

RegKey OpenKeyReadOnly(HKEY root, const std::string& path) {
    RegKey key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        key.reset();
    return key;
}

std::string ReadStringValue(const RegKey& key, const std::string& name) {
    if (!key)
        return {};
    std::vector<char> data(256);
    for (;;) {
        DWORD type = 0;
        auto size = static_cast<DWORD>(data.size());
        LONG status =
            RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        if (status == ERROR_MORE_DATA) {
            data.resize(size + 1);
            continue;
        }
        if (status != ERROR_SUCCESS)
            return {};
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw std::runtime_error(Format("Invalid data type for '%s'", name));
        std::string value(data.data(), size);
        return value.substr(0, value.find('\0'));
    }
}
