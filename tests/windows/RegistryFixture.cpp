#include "RegistryFixture.h"

#include "Text.h"

#include <gtest/gtest.h>

namespace {

const char ScratchPath[] = "Software\\QuorvelSetupTests\\EmptyRoot";

HKEY CreateKey(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    EXPECT_EQ(
        RegCreateKeyExW(root, Wide(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS)
        << path;
    return key;
}

} // namespace

ScopedRegistryValue::ScopedRegistryValue(HKEY root, std::string path, std::string name)
    : root_(root), path_(std::move(path)), name_(std::move(name)) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root_, Wide(path_).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    const std::wstring valueName = Wide(name_);
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        Saved saved{type, std::vector<BYTE>(size)};
        RegQueryValueExW(key, valueName.c_str(), nullptr, &type, saved.data.data(), &size);
        saved_ = std::move(saved);
    }
    RegCloseKey(key);
}

ScopedRegistryValue::~ScopedRegistryValue() {
    if (saved_) {
        HKEY key = CreateKey(root_, path_);
        RegSetValueExW(key, Wide(name_).c_str(), 0, saved_->type, saved_->data.data(),
                       static_cast<DWORD>(saved_->data.size()));
        RegCloseKey(key);
    } else {
        Delete();
    }
}

void ScopedRegistryValue::SetBytes(const std::string& bytes, DWORD type) {
    HKEY key = CreateKey(root_, path_);
    ASSERT_EQ(RegSetValueExW(key, Wide(name_).c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void ScopedRegistryValue::SetString(const std::string& value, DWORD type) {
    SetCharacters(std::string_view(value.c_str(), value.size() + 1), type);
}

void ScopedRegistryValue::SetCharacters(std::string_view text, DWORD type) {
    const std::wstring wide = Wide(text);
    SetBytes(std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t)), type);
}

void ScopedRegistryValue::SetDword(DWORD value) {
    SetBytes(std::string(reinterpret_cast<const char*>(&value), sizeof value), REG_DWORD);
}

void ScopedRegistryValue::Delete() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root_, Wide(path_).c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, Wide(name_).c_str());
        RegCloseKey(key);
    }
}

ScopedEmptyRoot::ScopedEmptyRoot(HKEY root) : root_(root) {
    RegDeleteTreeW(HKEY_CURRENT_USER, Wide(ScratchPath).c_str());
    scratch_ = CreateKey(HKEY_CURRENT_USER, ScratchPath);
    EXPECT_EQ(RegOverridePredefKey(root_, scratch_), ERROR_SUCCESS);
}

ScopedEmptyRoot::~ScopedEmptyRoot() {
    RegOverridePredefKey(root_, nullptr);
    RegCloseKey(scratch_);
    RegDeleteTreeW(HKEY_CURRENT_USER, Wide(ScratchPath).c_str());
}
