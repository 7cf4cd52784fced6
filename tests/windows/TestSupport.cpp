#include "TestSupport.h"

#include <windows.h>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <shlobj.h>
#include <sstream>
#include <thread>
#include <wrl/client.h>

namespace {

// The test programs know the Linux paths of their helpers; Wine shows the Linux root as drive Z:.
std::string WindowsPath(std::string unixPath) {
    for (char& c : unixPath)
        if (c == '/')
            c = '\\';
    return "Z:" + unixPath;
}

std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

TempFolder::TempFolder() {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(sizeof temp, temp);
    // Process ids come round again quickly under Wine, and a folder of an earlier test may linger.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        path_ = std::string(temp) + "quorvel-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount()) + "-" + std::to_string(++counter);
        if (CreateDirectoryA(path_.c_str(), nullptr))
            return;
    }
    ADD_FAILURE() << "cannot make a temporary folder like " << path_;
}

TempFolder::~TempFolder() {
    RemoveTree(path_);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
    ASSERT_TRUE(out.good()) << path;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = entry.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string child = path + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileA(child.c_str());
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryA(path.c_str());
}

bool KeyExists(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void DeleteInstallationKeys() {
    for (const auto& [root, classes] :
         {std::pair{HKEY_CLASSES_ROOT, ""}, std::pair{HKEY_CURRENT_USER, "Software\\Classes\\"}})
        for (const std::string key : {".xxx", "xxxfile"}) {
            RegDeleteTreeA(root, (classes + key).c_str());
            RegDeleteKeyA(root, (classes + key).c_str());
        }
    const char uninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel";
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, uninstallKey);
    RegDeleteKeyA(HKEY_CURRENT_USER, uninstallKey);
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
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << "cannot run " << commandLine;
        return -1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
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
        ComPtr<IShellLinkA> link;
        ComPtr<IPersistFile> file;
        EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)),
                  S_OK);
        EXPECT_EQ(link.As(&file), S_OK);
        std::wstring wide(linkPath.begin(), linkPath.end());
        EXPECT_EQ(file->Load(wide.c_str(), STGM_READ), S_OK) << linkPath;
        char text[MAX_PATH + 1] = {};
        link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH);
        details.target = text;
        text[0] = '\0';
        link->GetWorkingDirectory(text, sizeof text);
        details.workingDirectory = text;
        text[0] = '\0';
        link->GetArguments(text, sizeof text);
        details.arguments = text;
    }
    CoUninitialize();
    return details;
}

ScopedUrlRecorder::ScopedUrlRecorder()
    : record_(folder_.Path() + "\\opened.txt"),
      command_(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", "") {
    command_.SetString(Quote(WindowsPath(URL_RECORDER_EXE)) + " " + Quote(record_) + " \"%1\"");
}

std::vector<std::string> ScopedUrlRecorder::Opened(bool expectOne) const {
    // The shell starts the handler and returns at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(expectOne ? 20 : 2);
    while (!Exists(record_) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<std::string> opened;
    std::istringstream lines(ReadFile(record_));
    for (std::string line; std::getline(lines, line);)
        opened.push_back(line);
    return opened;
}

ScopedDenyOnlyAdministrators::ScopedDenyOnlyAdministrators() {
    Token process, impersonation;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, process.put()));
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
    EXPECT_TRUE(SetThreadToken(nullptr, restricted_.get()));
}
