/*
 * Gives the Windows tests their common tools: temporary folders, file and registry access, child
 * processes, shortcut reading, and guards that change the system for the length of a test. Text
 * goes into the wide Windows calls through Wide and comes back through Narrow. The cleaning
 * helpers ignore failures, so they may run when there is nothing to remove. A fatal assertion in a
 * helper ends only that helper, not the test that called it.
 */
#include "TestSupport.h"

#include "Text.h"

#include <windows.h>
#include <aclapi.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sddl.h>
#include <shlobj.h>
#include <sstream>
#include <thread>
#include <wrl/client.h>

std::string WindowsPath(std::string unixPath) {
    for (char& c : unixPath)
        if (c == '/')
            c = '\\';
    return "Z:" + unixPath;
}

namespace {

// Only wraps the text, so it must hold no quote and not end in a backslash, which would escape the
// closing quote.
std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}

// The file's lines, without their ends.
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(path));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TempFolder::TempFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    // Process ids come round again quickly under Wine, and a folder of an earlier test may linger.
    static unsigned counter = 0;
    // CreateDirectoryW fails on a name that exists, so success means the folder is new. The
    // counter is shared by the whole process and moves on at each try, so two folders made within
    // one clock tick still differ.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        path_ = Narrow(temp) + "quorvel-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount()) + "-" + std::to_string(++counter);
        if (CreateDirectoryW(Wide(path_).c_str(), nullptr))
            return;
    }
    ADD_FAILURE() << "cannot make a temporary folder like " << path_;
}

TempFolder::~TempFolder() {
    RemoveTree(path_);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(std::filesystem::path(Wide(path)), std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(std::filesystem::path(Wide(path)), std::ios::binary);
    out << data;
    ASSERT_TRUE(out.good()) << path;
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ShortName(const std::string& folder) {
    wchar_t name[MAX_PATH + 1] = {};
    EXPECT_NE(GetShortPathNameW(Wide(folder).c_str(), name, MAX_PATH + 1), 0u) << folder;
    // Where a folder has no separate short name, the call can succeed and hand back the long one,
    // so this comparison is what catches it.
    EXPECT_FALSE(SameText(Narrow(name), folder)) << "no short name of its own: " << folder;
    return Narrow(name);
}

void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(Wide(path + "\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = Narrow(entry.cFileName);
            if (name == "." || name == "..")
                continue;
            const std::string child = path + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileW(Wide(child).c_str());
        } while (FindNextFileW(find, &entry));
        // An open search keeps the folder in use, so it is closed before the folder is removed. A
        // path that does not exist passes through the whole function without effect.
        FindClose(find);
    }
    RemoveDirectoryW(Wide(path).c_str());
}

bool KeyExists(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::string RegistryString(HKEY root, const std::string& key, const std::string& name) {
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    // The size is in bytes and the buffer holds 1024 characters with the NUL, so longer text gives
    // "<missing>", as does a number stored under the name.
    if (RegGetValueW(root, Wide(key).c_str(), Wide(name).c_str(), RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return "<missing>";
    return Narrow(value);
}

void DeleteInstallationKeys() {
    for (const auto& [root, classes] :
         {std::pair{HKEY_CLASSES_ROOT, ""}, std::pair{HKEY_CURRENT_USER, "Software\\Classes\\"}})
        for (const std::string key : {".xxx", "xxxfile"}) {
            // RegDeleteKeyW refuses a key that has subkeys, so the tree goes first.
            // HKEY_CLASSES_ROOT is a merged view of the machine's and the user's classes, so the
            // user's are also cleared by their own path.
            RegDeleteTreeW(root, Wide(classes + key).c_str());
            RegDeleteKeyW(root, Wide(classes + key).c_str());
        }
    const wchar_t uninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel";
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, uninstallKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, uninstallKey);
}

std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "<no error>";
}

int Run(const std::string& commandLine) {
    return Run(Wide(commandLine));
}

// Takes a copy because CreateProcessW may write into the command line it is given.
int Run(std::wstring commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Wine, loaded, rarely fails to start a program at all: once more, as the test runner does.
    bool created = false;
    // The second try comes only after a start that failed, so the program never runs twice.
    for (int attempt = 0; attempt < 2 && !created; ++attempt) {
        created = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &process);
        if (!created)
            std::fprintf(stderr, "cannot start %s: error %lu\n", Narrow(commandLine).c_str(), GetLastError());
    }
    if (!created) {
        ADD_FAILURE() << "cannot run " << Narrow(commandLine);
        return -1;
    }
    const UniqueKernelHandle thread(process.hThread), started(process.hProcess);
    // Waits without a limit, so a program that never ends holds up the test. An exit code of
    // 0xFFFFFFFF becomes -1 below, the value also returned for a failed start; only the failed
    // start adds a test failure.
    WaitForSingleObject(started.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(started.get(), &code);
    return static_cast<int>(code);
}

void MakeArchive(const std::string& archive, const std::string& folder,
                 const std::vector<std::string>& names) {
    std::string command =
        Quote(WindowsPath(PAYLOAD_EXE)) + " create " + Quote(archive) + " -C " + Quote(folder);
    for (const std::string& name : names)
        command += " " + Quote(name);
    ASSERT_EQ(Run(command), 0) << command;
}

LinkDetails ReadLink(const std::string& linkPath) {
    using Microsoft::WRL::ComPtr;
    LinkDetails details;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        // The inner block releases both interfaces before CoUninitialize, which must not run while
        // COM objects are still in use.
        ComPtr<IShellLinkW> link;
        ComPtr<IPersistFile> file;
        EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)),
                  S_OK);
        EXPECT_EQ(link.As(&file), S_OK);
        EXPECT_EQ(file->Load(Wide(linkPath).c_str(), STGM_READ), S_OK) << linkPath;
        wchar_t text[MAX_PATH + 1] = {};
        link->GetPath(text, MAX_PATH + 1, nullptr, SLGP_RAWPATH);
        details.target = Narrow(text);
        // Cleared so that a getter that fails cannot pass off the previous answer as its own.
        text[0] = L'\0';
        link->GetWorkingDirectory(text, MAX_PATH + 1);
        details.workingDirectory = Narrow(text);
        text[0] = L'\0';
        link->GetArguments(text, MAX_PATH + 1);
        details.arguments = Narrow(text);
    }
    CoUninitialize();
    return details;
}

ScopedUrlRecorder::ScopedUrlRecorder()
    : record_(folder_.Path() + "\\opened.txt"), openers_(folder_.Path() + "\\openers.txt"),
      http_(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", ""),
      https_(HKEY_CLASSES_ROOT, "https\\shell\\open\\command", "") {
    // The shell puts the address in place of %1. Both paths come from folder_, which is declared
    // before them and so is built first and destroyed last.
    const std::string command =
        Quote(WindowsPath(URL_RECORDER_EXE)) + " " + Quote(record_) + " \"%1\" " + Quote(openers_);
    http_.SetString(command);
    https_.SetString(command);
}

std::vector<std::string> ScopedUrlRecorder::Opened(bool expectOne) const {
    // The shell starts the handler and returns at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(expectOne ? 20 : 2);
    // When no address is expected, the full 2 seconds pass before the absence is believed;
    // otherwise up to 20 are allowed. The pause after the loop gives the recorder time to finish
    // writing, since the file can exist before its lines do.
    while (!Exists(record_) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return Lines(record_);
}

std::vector<std::string> ScopedUrlRecorder::OpenedBy() const {
    return Lines(openers_);
}

ScopedDenyOnlyAdministrators::ScopedDenyOnlyAdministrators() {
    Token process, impersonation;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, process.put()));
    // A thread can carry only an impersonation token, and the process token is a primary one,
    // hence the duplicate.
    EXPECT_TRUE(DuplicateTokenEx(process.get(), TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation,
                                 TokenImpersonation, impersonation.put()));
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    EXPECT_TRUE(AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators));
    SID_AND_ATTRIBUTES disable{administrators, 0};
    EXPECT_TRUE(CreateRestrictedToken(impersonation.get(), 0, 1, &disable, 0, nullptr, 0, nullptr,
                                      restricted_.put()));
    FreeSid(administrators);
    // A null thread means the calling one. Processes that CreateProcessW starts from it still get
    // the process's own token, so the restriction does not reach them.
    EXPECT_TRUE(SetThreadToken(nullptr, restricted_.get()));
}

void RunLinux(const std::string& folder, const std::string& commandLine, const std::function<bool()>& done) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring line = Wide("Z:\\bin\\" + commandLine);
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               Wide(folder).c_str(), &startup, &process))
        << commandLine;
    const UniqueKernelHandle thread(process.hThread), started(process.hProcess);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls the caller's condition rather than the process handle, and gives up with a fatal
    // failure after 20 seconds.
    while (!done()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << commandLine << " in " << folder;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The folder must end in a backslash, since the name is appended to it, and neither name nor
// target may hold a space, as they go unquoted. Existence is seen through the link, so the target
// must exist or the wait runs out.
void MakeLinuxLink(const std::string& folder, const std::string& name, const std::string& target) {
    RunLinux(folder, "ln -s " + target + " " + name, [&] { return Exists(folder + name); });
}

void LetEveryoneChange(const std::string& folder) {
    UniqueLocalMemory descriptor;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                     descriptor.put(), nullptr));
    PACL list = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    // The list points into the descriptor, which must outlive the call that applies it. The
    // unprotected flag there lets the entries of the parent folder be inherited as well.
    GetSecurityDescriptorDacl(descriptor.get(), &present, &list, &defaulted);
    std::wstring path = Wide(folder);
    ASSERT_EQ(SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, list, nullptr),
              ERROR_SUCCESS);
}
