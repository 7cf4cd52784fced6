#pragma once

#include "InstallAccessories.h"
#include "InstallDatas.h"
#include "KnownFolder.h"
#include "TestSupport.h"
#include "Text.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <knownfolders.h>
#include <string>
#include <utility>
#include <vector>

inline constexpr char MainKey[] = "Software\\Microsoft\\Internet Explorer\\Main";
inline constexpr char UninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel";

// The entry of an installation for all users, which the tests' administrator makes.
inline std::string UninstallString(const char* name) {
    return RegistryString(HKEY_LOCAL_MACHINE, UninstallKey, name);
}

inline DWORD UninstallDword(const char* name) {
    DWORD value = 0, size = sizeof value;
    RegGetValueW(HKEY_LOCAL_MACHINE, Wide(UninstallKey).c_str(), Wide(name).c_str(), RRF_RT_REG_DWORD,
                 nullptr, &value, &size);
    return value;
}

inline std::string DefaultValue(HKEY root, const std::string& key) {
    return RegistryString(root, key, "");
}

// Where an installation's links go, from the shell itself: for all users the Start Menu and desktop that
// every user's show, for the user alone the user's own.
inline std::string ProgramsFolderOf(TInstallScope scope) {
    return KnownFolderPath(scope == TInstallScope::AllUsers ? FOLDERID_CommonPrograms : FOLDERID_Programs);
}

inline std::string DesktopOf(TInstallScope scope) {
    return KnownFolderPath(scope == TInstallScope::AllUsers ? FOLDERID_PublicDesktop : FOLDERID_Desktop);
}

inline std::string Payload(char seed, std::size_t size) {
    std::string data(size, '\0');
    unsigned state = static_cast<unsigned char>(seed);
    for (char& c : data) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>((state >> 16) % 7 == 0 ? state >> 8 : 'a' + state % 3);
    }
    return data;
}

inline std::string StartPage() {
    return RegistryString(HKEY_CURRENT_USER, MainKey, "Start Page");
}

// An installation into a temporary folder from archives made by the payload tool, with the tests' own
// program group and the URL recorder as browser.
class InstallRunTest : public testing::Test {
  protected:
    TempFolder temp;
    ScopedUrlRecorder browser;
    ScopedRegistryValue startPage{HKEY_CURRENT_USER, MainKey, "Start Page"};
    const std::string source = temp.Path() + "\\source";
    const std::string group = "Quorvel Run Test " + std::to_string(GetCurrentProcessId());
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Quorvel.exe", Payload('q', 300000)},
        {"readme.txt", "Quorvel\r\n"},
        {"empty.dat", ""},
        {"Uninstaller.exe", Payload('u', 70000)},
    };
    int installed = 0;

    void SetUp() override {
        const std::string payload = temp.Path() + "\\payload";
        CreateDirectoryW(Wide(payload).c_str(), nullptr);
        CreateDirectoryW(Wide(source).c_str(), nullptr);
        for (const auto& [name, data] : files)
            WriteFile(payload + "\\" + name, data);
        MakeArchive(source + "\\Setup.dat", payload, {"Quorvel.exe", "readme.txt", "empty.dat"});
        MakeArchive(source + "\\Uninstaller.dat", payload, {"Uninstaller.exe"});
        startPage.SetString("about:blank");

        InitInstallSettings();
        ProgramFolder = temp.Path() + "\\Program Files\\Braxhollow\\Quorvel";
        SettingsFolder = temp.Path() + "\\All Users\\Application Data\\Braxhollow\\Quorvel";
        SourceFolder = source;
        StartMenuFolder = group;
        OnInstalled = [this] { ++installed; };
    }

    void TearDown() override {
        OnInstalled = nullptr;
        ReleaseInstallSettings();
        for (TInstallScope scope : {TInstallScope::AllUsers, TInstallScope::CurrentUser}) {
            RemoveTree(ProgramsFolderOf(scope) + "\\" + group);
            DeleteFileW(Wide(DesktopOf(scope) + "\\Quorvel.lnk").c_str());
        }
        DeleteInstallationKeys();
    }

    std::string GroupPath() const { return ProgramsFolderOf(InstallScope) + "\\" + group; }
    static std::string DesktopLink() { return DesktopOf(InstallScope) + "\\Quorvel.lnk"; }

    std::string ExpectedLog(const std::string& program, const std::string& settings,
                            const char* associated) const {
        return "Program Name:\r\nQuorvel\r\nProgram folder:\r\n" + program + "\r\nSettings folder:\r\n" +
               settings + "\r\nExtension:\r\nxxx\r\nIs extension associated:\r\n" + associated +
               "\r\nStart menu folder:\r\n" + group + "\r\nCurrent user:\r\n" + GetCurrentUserName() + "\r\n";
    }

    void ExpectFilesAndLinks(const std::string& program) const {
        for (const auto& [name, data] : files)
            EXPECT_EQ(ReadFile(program + name), data) << name;
        const LinkDetails product = ReadLink(GroupPath() + "\\Quorvel.lnk");
        EXPECT_EQ(product.target, program + "Quorvel.exe");
        EXPECT_EQ(product.workingDirectory, program);
        EXPECT_EQ(product.arguments, "");
        const LinkDetails uninstall = ReadLink(GroupPath() + "\\Uninstall Quorvel.lnk");
        EXPECT_EQ(uninstall.target, program + "Uninstaller.exe");
        EXPECT_EQ(uninstall.workingDirectory, program);
        EXPECT_EQ(uninstall.arguments, "");
    }
};
