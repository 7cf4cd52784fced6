#include "InstallAccessories.h"

#include "KernelHandle.h"
#include "Text.h"

#include <windows.h>
#include <algorithm>
#include <restartmanager.h>
#include <tlhelp32.h>

namespace {

using UniqueModule = UniqueHandle<NullHandleTraits<HMODULE, FreeLibrary>>;

// The Restart Manager's functions, from the system folder only: a static import would let a DLL of that
// name beside setup.exe be loaded instead.
struct TRestartManager {
    UniqueModule Module{LoadLibraryExW(L"rstrtmgr.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)};
    template <typename Function> Function Get(const char* Name) const {
        return Module ? reinterpret_cast<Function>(
                            reinterpret_cast<void (*)()>(GetProcAddress(Module.get(), Name)))
                      : nullptr;
    }
    decltype(&RmStartSession) Start = Get<decltype(&RmStartSession)>("RmStartSession");
    decltype(&RmRegisterResources) Register = Get<decltype(&RmRegisterResources)>("RmRegisterResources");
    decltype(&RmGetList) List = Get<decltype(&RmGetList)>("RmGetList");
    decltype(&RmEndSession) End = Get<decltype(&RmEndSession)>("RmEndSession");
};

// The process's program file; empty when it may not be asked.
std::string ImageOf(DWORD processId) {
    const UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    wchar_t path[32768];
    DWORD size = std::size(path);
    if (!process || !QueryFullProcessImageNameW(process.get(), 0, path, &size))
        return {};
    return Narrow(std::wstring_view(path, size));
}

void AddInFolder(std::vector<TRunningProgram>& programs, DWORD processId, const std::string& folder) {
    const std::string image = ImageOf(processId);
    const bool inFolder =
        image.size() > folder.size() && SameText(std::string_view(image).substr(0, folder.size()), folder);
    if (!inFolder || processId == GetCurrentProcessId() ||
        std::any_of(programs.begin(), programs.end(),
                    [&](const TRunningProgram& known) { return known.ProcessId == processId; }))
        return;
    programs.push_back({processId, image});
}

// The processes that the Restart Manager finds holding the files.
void AddHolders(std::vector<TRunningProgram>& programs, const std::vector<std::string>& files,
                const std::string& folder) {
    const TRestartManager manager;
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (!manager.Start || !manager.Register || !manager.List || !manager.End ||
        manager.Start(&session, 0, key) != ERROR_SUCCESS)
        return;
    std::vector<std::wstring> wide;
    for (const std::string& file : files)
        wide.push_back(Wide(file));
    std::vector<LPCWSTR> names;
    for (const std::wstring& name : wide)
        names.push_back(name.c_str());
    UINT needed = 0, count = 0;
    DWORD reasons = 0;
    std::vector<RM_PROCESS_INFO> found;
    if (manager.Register(session, static_cast<UINT>(names.size()), names.data(), 0, nullptr, 0, nullptr) ==
        ERROR_SUCCESS) {
        DWORD status = ERROR_MORE_DATA;
        for (int attempt = 0; status == ERROR_MORE_DATA && attempt < 3; ++attempt) {
            found.resize(needed);
            count = needed;
            status = manager.List(session, &needed, &count, found.data(), &reasons);
        }
        if (status != ERROR_SUCCESS)
            count = 0;
    }
    manager.End(session);
    for (UINT i = 0; i < count && i < found.size(); ++i)
        AddInFolder(programs, found[i].Process.dwProcessId, folder);
}

BOOL CALLBACK AskToClose(HWND window, LPARAM processId) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != static_cast<DWORD>(processId))
        return TRUE;
    // What the Restart Manager sends: the session ends for this program; then what a click on its X does.
    DWORD_PTR agreed = FALSE;
    if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG, 5000,
                            &agreed) &&
        agreed)
        SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG, 5000,
                            nullptr);
    PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

} // namespace

std::vector<TRunningProgram> ProgramsHolding(const std::vector<std::string>& Files,
                                             const std::string& Folder) {
    std::vector<TRunningProgram> programs;
    AddHolders(programs, Files, Folder);
    if (!programs.empty())
        return programs;
    // Where the Restart Manager answers nothing (Wine's finds no process), every program started from
    // the folder may be the one.
    const UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE)
        return programs;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry))
        AddInFolder(programs, entry.th32ProcessID, Folder);
    return programs;
}

std::vector<TRunningProgram> ClosePrograms(const std::vector<TRunningProgram>& Programs, bool Force,
                                           unsigned long PatienceMs) {
    std::vector<std::pair<TRunningProgram, UniqueKernelHandle>> running;
    for (const TRunningProgram& program : Programs) {
        UniqueKernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, program.ProcessId));
        if (!process)
            continue;
        EnumWindows(AskToClose, static_cast<LPARAM>(program.ProcessId));
        running.emplace_back(program, std::move(process));
    }
    const ULONGLONG deadline = GetTickCount64() + PatienceMs;
    std::vector<TRunningProgram> left;
    for (auto& [program, process] : running) {
        const ULONGLONG now = GetTickCount64();
        DWORD status =
            WaitForSingleObject(process.get(), now < deadline ? static_cast<DWORD>(deadline - now) : 0);
        if (status != WAIT_OBJECT_0 && Force && TerminateProcess(process.get(), ERROR_INSTALL_USEREXIT))
            status = WaitForSingleObject(process.get(), 5000);
        if (status != WAIT_OBJECT_0)
            left.push_back(program);
    }
    return left;
}

void StartProgram(const std::string& Image, const std::string& Folder) {
    std::wstring commandLine = L"\"" + Wide(Image) + L"\"";
    // It holds none of setup's standard handles: a deployment tool that reads setup's output would wait
    // for the program to end.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(Wide(Image).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       Wide(Folder).c_str(), &startup, &started)) {
        const UniqueKernelHandle thread(started.hThread), process(started.hProcess);
    }
}
