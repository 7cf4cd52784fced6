#pragma once

#include "KernelHandle.h"
#include "RegistryFixture.h"

#include <functional>
#include <string>
#include <vector>

// A fresh folder under the temporary folder, removed with everything in it at the end of the test.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, without a trailing "\".
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);
bool Exists(const std::string& path);
// The short (8.3) name of a folder that has one of its own, which Wine makes up differently from Windows.
std::string ShortName(const std::string& folder);
void RemoveTree(const std::string& path);
bool KeyExists(HKEY root, const std::string& path);
// A REG_SZ value, read as any other program reads it; an empty name is the key's default value.
// "<missing>" when there is no such value.
std::string RegistryString(HKEY root, const std::string& key, const std::string& name);

// Deletes the keys that the tests' installations write, in either scope: the entry among the installed
// programs and the "xxx" file type.
void DeleteInstallationKeys();

// The message of the exception the action raises, or "<no error>".
std::string ErrorOf(const std::function<void()>& action);

// The test programs know the Linux paths of their helpers; Wine shows the Linux root as drive Z:.
std::string WindowsPath(std::string unixPath);

// Runs a program and returns its exit code.
int Run(const std::string& commandLine);
// The same with a line that need not be valid text.
int Run(std::wstring commandLine);

// Makes a payload archive of the given files of a folder with the vendor's payload tool.
void MakeArchive(const std::string& archive, const std::string& folder,
                 const std::vector<std::string>& names);

struct LinkDetails {
    std::string target;
    std::string workingDirectory;
    std::string arguments;
};
LinkDetails ReadLink(const std::string& linkPath);

// Makes the URL recorder the handler of http and https addresses for the life of the test.
class ScopedUrlRecorder {
  public:
    ScopedUrlRecorder();
    // The addresses opened so far; waits a while for the first one when expectOne is set.
    std::vector<std::string> Opened(bool expectOne) const;
    // For each address of Opened, who opened it: "<program that started the handler> administrator" or
    // "... user", by the rights that the handler had; the program is left out when it ended first.
    std::vector<std::string> OpenedBy() const;

  private:
    TempFolder folder_;
    std::string record_;
    std::string openers_;
    ScopedRegistryValue http_;
    ScopedRegistryValue https_;
};

using Token = UniqueKernelHandle;

// Puts a copy of the process token on the calling thread, with the Administrators group made deny-only,
// as User Account Control does for a filtered token.
class ScopedDenyOnlyAdministrators {
  public:
    ScopedDenyOnlyAdministrators();
    ~ScopedDenyOnlyAdministrators() { RevertToSelf(); }
    ScopedDenyOnlyAdministrators(const ScopedDenyOnlyAdministrators&) = delete;
    ScopedDenyOnlyAdministrators& operator=(const ScopedDenyOnlyAdministrators&) = delete;

  private:
    Token restricted_;
};

// Runs a Linux program in the folder, as any program of the user may. Wine starts it without a handle to
// wait on, so the caller names what shows that it has run.
void RunLinux(const std::string& folder, const std::string& commandLine, const std::function<bool()>& done);

// A symbolic link made from Linux (Wine makes none itself; it stands for a junction), which Wine shows as
// what it leads to.
void MakeLinuxLink(const std::string& folder, const std::string& name, const std::string& target);

// As a folder below a drive's root inherits it: every user may change it (under Wine, its mode lets
// "other" write).
void LetEveryoneChange(const std::string& folder);
