#pragma once

#include "UniqueHandle.h"

#include <string>
#include <windows.h>

struct RegKeyTraits {
    using Handle = HKEY;
    static HKEY invalid() noexcept { return nullptr; }
    static void close(HKEY key) noexcept { RegCloseKey(key); }
};
using RegKey = UniqueHandle<RegKeyTraits>;

// An open that fails gives an empty key; the failure shows when the key is used.
RegKey OpenKeyReadOnly(HKEY root, const std::string& path);

// The string value (plain or expandable, unexpanded) up to its first NUL; empty when the key is not
// open or the value is absent. Any other value type raises "Invalid data type for '<name>'".
std::string ReadStringValue(const RegKey& key, const std::string& name);
