#pragma once

#include <windows.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Sets one registry value for the life of a test and puts back whatever was there before.
class ScopedRegistryValue {
  public:
    ScopedRegistryValue(HKEY root, std::string path, std::string name);
    ~ScopedRegistryValue();
    ScopedRegistryValue(const ScopedRegistryValue&) = delete;
    ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

    // The text with its terminating NUL.
    void SetString(const std::string& value, DWORD type = REG_SZ);
    // The text's characters as they are, with any NUL they hold and no terminator added.
    void SetCharacters(std::string_view text, DWORD type);
    void SetBytes(const std::string& bytes, DWORD type);
    void SetDword(DWORD value);
    void Delete();

  private:
    struct Saved {
        DWORD type;
        std::vector<BYTE> data;
    };
    HKEY root_;
    std::string path_;
    std::string name_;
    std::optional<Saved> saved_;
};

// Points a predefined root key (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE) at an empty scratch key, so that
// every key below it is missing, until the end of the test.
class ScopedEmptyRoot {
  public:
    explicit ScopedEmptyRoot(HKEY root);
    ~ScopedEmptyRoot();
    ScopedEmptyRoot(const ScopedEmptyRoot&) = delete;
    ScopedEmptyRoot& operator=(const ScopedEmptyRoot&) = delete;

  private:
    HKEY root_;
    HKEY scratch_ = nullptr;
};
