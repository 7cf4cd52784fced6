#pragma once

#include "UniqueHandle.h"

#include <windows.h>
#include <optional>
#include <string>
#include <vector>

using RegKey = UniqueHandle<NullHandleTraits<HKEY, RegCloseKey>>;

// Every function takes the registry view its keys are in: 0 for the process's own, or KEY_WOW64_64KEY
// (which 32-bit Windows ignores) for the one that a 32-bit and a 64-bit program see alike.

// An open that fails gives an empty key; the failure shows when the key is used.
RegKey OpenKeyReadOnly(HKEY root, const std::string& path, REGSAM view = 0);

// Opens a key for writing values, creating it (and its parents) when create is set. A failure leaves the
// registry's status as the last error.
RegKey OpenKeyForWriting(HKEY root, const std::string& path, bool create, REGSAM view = 0);

// Creates the key, or raises "Failed to create key <path>".
void CreateKey(HKEY root, const std::string& path, REGSAM view = 0);

// A plain string value; raises "Failed to set data for '<name>'" when the key is not open or the write fails.
void WriteStringValue(const RegKey& key, const std::string& name, const std::string& value);

// A DWORD value; raises like WriteStringValue.
void WriteDwordValue(const RegKey& key, const std::string& name, DWORD value);

// What a key held, its values and its keys, to be put back as it was.
struct TSavedKey {
    struct TValue {
        std::wstring Name;
        DWORD Type = 0;
        std::vector<BYTE> Data;
    };
    bool Existed = false;
    std::vector<TValue> Values;
    std::vector<std::pair<std::wstring, TSavedKey>> Keys;
};
TSavedKey SaveKey(HKEY root, const std::string& path, REGSAM view = 0);
// Deletes the key, then makes it again as saved (nothing when it did not exist). Raises like CreateKey.
void RestoreKey(HKEY root, const std::string& path, const TSavedKey& saved, REGSAM view = 0);

// The string value (plain or expandable, unexpanded) up to its first NUL; empty when the key is not
// open or the value is absent. Any other value type raises "Invalid data type for '<name>'".
std::string ReadStringValue(const RegKey& key, const std::string& name);

// A DWORD value; none when the key is not open or the value is absent or of another type.
std::optional<DWORD> ReadDwordValue(const RegKey& key, const std::string& name);
