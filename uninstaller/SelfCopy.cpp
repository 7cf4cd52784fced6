#include "SelfCopy.h"

#include "ExitCodes.h"
#include "HandleRemoval.h"
#include "InstallAccessories.h"
#include "InstallLayout.h"
#include "KernelHandle.h"
#include "ProcessArguments.h"
#include "Text.h"
#include "UninstallerCopies.h"
#include "UniqueHandle.h"

#include <windows.h>
#include <cstdint>
#include <exception>
#include <objbase.h>
#include <sddl.h>
#include <stdexcept>
#include <vector>

namespace {

const char FinishSwitch[] = "/finish";
const char WaitSwitch[] = "/wait";
// Full control for the system and the administrators, reading and running for users; nothing inherited
// from the temporary folder, where the user's every program may write.
const wchar_t AdministratorsOnly[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

std::string RandomName() {
    GUID guid{};
    if (FAILED(CoCreateGuid(&guid)))
        throw std::runtime_error("Cannot make a name for a temporary folder");
    static constexpr char Digits[] = "0123456789abcdef";
    std::string name = Layout::UninstallerCopyPrefix();
    const auto* bytes = reinterpret_cast<const unsigned char*>(&guid);
    for (std::size_t i = 0; i < sizeof guid; ++i)
        name += {Digits[bytes[i] >> 4], Digits[bytes[i] & 15]};
    return name;
}

std::string HandleArgument(HANDLE handle) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(handle));
}

HANDLE ArgumentHandle(const std::string& argument) {
    return reinterpret_cast<HANDLE>(
        static_cast<std::uintptr_t>(std::strtoull(argument.c_str(), nullptr, 10)));
}

// A handle to the same object that the copy inherits.
UniqueKernelHandle Inheritable(HANDLE handle) {
    HANDLE duplicate = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &duplicate, SYNCHRONIZE, TRUE, 0))
        throw std::runtime_error(
            "Cannot hand over to the uninstaller's copy: " + SystemMessage(GetLastError()) + ".");
    return UniqueKernelHandle(duplicate);
}

// The new folder, opened without delete sharing so that nobody renames or deletes it while it is held,
// and checked through that handle: a folder swapped for a link to another place before it was opened
// is refused.
UniqueFileHandle HoldFolder(const std::string& folder) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    UniqueFileHandle held(CreateFileW(Wide(folder).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inheritable, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!held || !GetFileInformationByHandle(held.get(), &information))
        throw std::runtime_error("Cannot open the temporary folder \"" + folder +
                                 "\": " + SystemMessage(GetLastError()) + ".");
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        throw std::runtime_error("The temporary folder \"" + folder +
                                 "\" was replaced by another program. Nothing was copied into it.");
    return held;
}

// Takes back a copy that will not run.
void RemoveCopy(TTemporaryCopy& copy) {
    copy.Held.reset();
    copy.HeldFolder.reset();
    THandleRemoval temporary(copy.Folder.substr(0, copy.Folder.find_last_of('\\')));
    temporary.RemoveFile(copy.Program);
    temporary.RemoveEmptyFolder(copy.Folder);
}

} // namespace

TTemporaryCopy MakeTemporaryCopy(bool Elevated) {
    const TInstallScope scope = Elevated ? TInstallScope::AllUsers : TInstallScope::CurrentUser;
    const std::string temporary = UninstallerCopiesFolder(scope);
    UniqueLocalMemory descriptor;
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
    if (Elevated) {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(AdministratorsOnly, SDDL_REVISION_1,
                                                                  descriptor.put(), nullptr))
            throw std::runtime_error(
                "Cannot make the access list of a temporary folder: " + SystemMessage(GetLastError()) + ".");
        security.lpSecurityDescriptor = descriptor.get();
    }
    TTemporaryCopy copy;
    // A fresh folder: one that already exists may hold files of someone else, and is taken off the record
    // again so that no later run removes anything of it.
    for (int attempt = 0; copy.Folder.empty(); ++attempt) {
        const std::string candidate = temporary + RandomName();
        RecordUninstallerCopy(scope, candidate);
        if (CreateDirectoryW(Wide(candidate).c_str(), &security)) {
            copy.Folder = candidate;
            continue;
        }
        const DWORD error = GetLastError();
        ForgetUninstallerCopy(scope, candidate);
        if (error != ERROR_ALREADY_EXISTS || attempt == 10)
            throw std::runtime_error("Cannot create a folder in \"" + temporary +
                                     "\": " + SystemMessage(error) + ".");
    }
    copy.HeldFolder = HoldFolder(copy.Folder);
    copy.Program = copy.Folder + "\\" + Layout::Uninstaller;
    if (CopyFileW(Wide(GetOwnProgramPath()).c_str(), Wide(copy.Program).c_str(), TRUE))
        copy.Held.reset(CreateFileW(Wide(copy.Program).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!copy.Held) {
        const DWORD error = GetLastError();
        RemoveCopy(copy);
        throw std::runtime_error("Cannot copy the uninstaller to \"" + copy.Program +
                                 "\": " + SystemMessage(error) + ".");
    }
    return copy;
}

namespace {

// The copy's command line names the handles it inherits and the program folder; a copy whose original
// waits also gets the pipe for its result and the log.
void StartCopy(const std::string& programFolder, const TOneRunClaim& oneRunClaim,
               const std::string& quietArguments) {
    const UniqueKernelHandle original = Inheritable(GetCurrentProcess());
    const TOneRunClaim oneRun = oneRunClaim.Inheritable();
    // Elevated, the copy runs with an administrator's rights: nothing without them may change it.
    TTemporaryCopy copy = MakeTemporaryCopy(IsAdministrator());
    std::wstring commandLine =
        Wide(QuotedArgument(copy.Program) + " " + FinishSwitch + " " + HandleArgument(original.get()) + " " +
             oneRun.Argument() + " " + HandleArgument(copy.HeldFolder.get()) + " " +
             QuotedArgument(programFolder) + quietArguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(Wide(copy.Program).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        Wide(copy.Folder.substr(0, copy.Folder.find_last_of('\\') + 1)).c_str(), &startup,
                        &process)) {
        const DWORD error = GetLastError();
        RemoveCopy(copy);
        throw std::runtime_error("Cannot start \"" + copy.Program + "\": " + SystemMessage(error) + ".");
    }
    const UniqueKernelHandle thread(process.hThread), started(process.hProcess);
}

} // namespace

void StartCopyInTemporaryFolder(const std::string& ProgramFolder, const TOneRunClaim& OneRun) {
    StartCopy(ProgramFolder, OneRun, {});
}

int RemoveThroughCopyAndWait(const std::string& ProgramFolder, const TOneRunClaim& OneRun,
                             const std::string& LogPath) {
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        throw std::runtime_error(
            "Cannot hand over to the uninstaller's copy: " + SystemMessage(GetLastError()) + ".");
    const UniqueKernelHandle reader(readEnd);
    UniqueKernelHandle writer(writeEnd);
    SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);
    StartCopy(ProgramFolder, OneRun,
              std::string(" ") + WaitSwitch + " " + HandleArgument(writer.get()) + " " +
                  QuotedArgument(LogPath));
    // Only the copy holds the write end now: a copy that ends without a result breaks the pipe.
    writer.reset();
    std::int32_t code = 0;
    DWORD read = 0;
    if (!ReadFile(reader.get(), &code, sizeof code, &read, nullptr) || read != sizeof code)
        return ExitCode::Failed;
    return code;
}

void ReportToOriginal(TCopyArguments& Arguments, int Code) {
    if (!Arguments.Result)
        return;
    const std::int32_t code = Code;
    DWORD written = 0;
    WriteFile(Arguments.Result.get(), &code, sizeof code, &written, nullptr);
    Arguments.Result.reset();
}

bool ParseCopyArguments(TCopyArguments& Arguments) {
    std::vector<std::string> arguments;
    try {
        arguments = ProcessArguments();
    } catch (const std::exception&) {
        // Not the command line of a copy, which its original made: the ordinary run names the fault.
        return false;
    }
    const bool copy = arguments.size() >= 5 && arguments[0] == FinishSwitch;
    if (copy) {
        Arguments.Original.reset(ArgumentHandle(arguments[1]));
        Arguments.OneRun = TOneRunClaim::Inherited(Wide(arguments[2]));
        Arguments.HeldFolder.reset(ArgumentHandle(arguments[3]));
        Arguments.ProgramFolder = arguments[4];
        if (arguments.size() == 8 && arguments[5] == WaitSwitch) {
            Arguments.Result.reset(ArgumentHandle(arguments[6]));
            Arguments.LogPath = arguments[7];
        }
    }
    return copy;
}

void WaitForOriginal(TCopyArguments& Arguments) {
    WaitForSingleObject(Arguments.Original.get(), 60000);
    Arguments.Original.reset();
}

void RemoveOwnFolderAfterExit(UniqueFileHandle HeldFolder) {
    HeldFolder.reset();
    const std::string folder = GetOwnProgramFolder();
    const std::size_t nameStart = folder.find_last_of('\\', folder.size() - 2) + 1;
    const std::string name = folder.substr(nameStart, folder.size() - 1 - nameStart);
    const std::string parent = folder.substr(0, nameStart);
    // Only a copy in a folder of its own in its temporary folder removes itself. One that cannot tell
    // leaves its folder to the next run, which finds it in the record.
    const TInstallScope scope = GetInstallScope();
    std::string temporary;
    try {
        temporary = UninstallerCopiesFolder(scope);
    } catch (const std::exception&) {
    }
    if (!name.starts_with(Layout::UninstallerCopyPrefix()) || temporary.empty() ||
        !SameText(parent, temporary))
        return;
    // The command processor of the system folder waits for this process to end, then deletes its file and
    // its folder. It works in the temporary folder and its command names only fixed names and the system
    // folder, whatever the letters of the folders around them.
    wchar_t system[MAX_PATH + 1] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::string systemFolder = Narrow(system);
    const std::string copy = name + "\\" + Layout::Uninstaller;
    std::wstring commandLine =
        Wide(QuotedArgument(systemFolder + "\\cmd.exe") + " /d /q /c for /l %i in (1,1,60) do (" +
             QuotedArgument(systemFolder + "\\ping.exe") + " -n 2 127.0.0.1 >nul & del /f /q " + copy +
             " 2>nul & rd " + name + " 2>nul & if not exist " + name + " exit)");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(Wide(systemFolder + "\\cmd.exe").c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       CREATE_NO_WINDOW, nullptr, Wide(parent).c_str(), &startup, &process)) {
        const UniqueKernelHandle thread(process.hThread), started(process.hProcess);
        // Its removal is under way: a record kept for it would outlive the product.
        try {
            ForgetUninstallerCopy(scope, temporary + name);
        } catch (const std::exception&) {
        }
    }
}
