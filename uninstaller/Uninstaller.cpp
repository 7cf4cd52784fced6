// Uninstaller.exe: removes what setup installed. Started from the program folder it claims the one run
// of setup or uninstaller, checks the setup log and the list of files, asks once, then hands over to a
// copy of itself in a fresh folder of a temporary folder, because a running program cannot delete its
// own file. The copy inherits the claim, waits for the original to end, removes the installation,
// reports, and has its own folder removed after it ends.
// Started by a deployment tool (/SILENT or /VERYSILENT) it asks and reports nothing, writes a log, and
// ends only when the copy has removed the installation, with the copy's exit code; the copy then removes
// the uninstaller and the program folder once the original has ended.

#include "DllSearch.h"
#include "ExitCodes.h"
#include "InstallAccessories.h"
#include "InstallLayout.h"
#include "InterruptedRun.h"
#include "KernelHandle.h"
#include "NativeFiles.h"
#include "OneRun.h"
#include "ProcessArguments.h"
#include "Product.h"
#include "Removal.h"
#include "RunLog.h"
#include "SelfCopy.h"
#include "SetupLogFile.h"
#include "StagedFiles.h"
#include "Text.h"
#include "UninstallCommand.h"
#include "UninstallerCopies.h"

#include <windows.h>
#include <exception>
#include <optional>
#include <shellapi.h>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string Title = std::string("Uninstall ") + Product::Name;

int Show(const std::string& text, UINT type) {
    return MessageBoxW(nullptr, Wide(text).c_str(), Wide(Title).c_str(), type | MB_SETFOREGROUND);
}

std::string ReportText(const TRemovalResult& result) {
    std::string list;
    for (const std::string& line : result.Left)
        list += "\n" + line;
    if (!result.FilesRemoved)
        return std::string(Product::Name) + " could not be removed completely. These files remain:\n" + list +
               "\n\nNothing else was removed. Close " + Product::Name +
               " if it is running, then run its uninstaller again (as an administrator if you are not one) "
               "to finish the job.";
    if (result.Left.empty())
        return std::string(Product::Name) + " was removed from your computer.";
    return std::string(Product::Name) + " was removed from your computer, except for these items:\n" + list;
}

// A product file that stays is one still in use: nothing else was removed.
int ExitCodeOf(const TRemovalResult& result) {
    return result.FilesRemoved ? ExitCode::Done : ExitCode::FileInUse;
}

// An uninstallation cut short after the setup log went leaves the folder with the uninstaller and
// perhaps the list alone, and no entry that names it: what is left is that run's to finish.
bool HoldsWhatRemovalLeft(const std::string& folder) {
    if (FileExists(folder + Layout::SetupLog) || HoldsRunJournal(folder) ||
        FindUninstallEntry(Product::Name, folder))
        return false;
    WIN32_FIND_DATAW found;
    const UniqueFindHandle search(FindFirstFileW(Wide(folder + "*").c_str(), &found));
    if (!search)
        return false;
    do {
        const std::string name = Narrow(found.cFileName);
        if (name != "." && name != ".." && !SameText(name, Layout::Uninstaller) &&
            !SameText(name, Layout::FileList))
            return false;
    } while (FindNextFileW(search.get(), &found));
    return true;
}

int Start(const TUninstallCommand& command, TRunLog& log) {
    const TOneRunClaim oneRun = ClaimOneRun();
    if (!oneRun) {
        log.Write("Error: " + oneRun.Refusal());
        if (!command.SuppressMessageBoxes)
            Show(oneRun.Refusal(), MB_ICONWARNING);
        return ExitCode::AnotherRun;
    }
    RemoveLeftUninstallerCopies();
    const std::string folder = GetOwnProgramFolder();
    log.Write("Removing " + std::string(Product::Name) + " from " + folder);
    // What a run of setup cut short left is the copy's to follow first: only then are the log and the
    // list what they will stay.
    if (HoldsRunJournal(folder)) {
        log.Write("A run of setup was cut short in " + folder + ": it is undone first");
        if (const std::optional<TSetupLog> setupLog = SetupLogIfAny(folder))
            InstalledScope(*setupLog);
    } else if (HoldsWhatRemovalLeft(folder)) {
        log.Write("An uninstallation was cut short in " + folder + ": only the uninstaller is left");
    } else {
        InstalledScope(ReadSetupLog(folder));
        ReadFileList(folder);
    }
    if (command.Quiet)
        return RemoveThroughCopyAndWait(folder, oneRun, log.Path());
    const std::string question = "Do you want to remove " + std::string(Product::Name) +
                                 " from your computer?\n\nFiles that you added to its folder are kept.";
    log.Write("Question: " + question);
    if (command.SuppressMessageBoxes || Show(question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        log.Write(command.SuppressMessageBoxes ? "Answer: No (the safe answer)" : "Answer: No");
        return ExitCode::Cancelled;
    }
    StartCopyInTemporaryFolder(folder, oneRun);
    return ExitCode::Done;
}

// What there is to remove once a run of setup cut short in the folder has been followed (the original's
// file is its own to remove, later). A first installation taken back leaves no log: what that run made
// besides its files (links, the entry) goes by the log it had written; without one, only the folder
// is left.
struct TInstalled {
    std::optional<TSetupLog> Log;
    std::vector<std::string> Files;
    TInstallScope Scope;
};

TInstalled FollowInterruptedRun(const std::string& folder, const std::string& uninstaller, TRunLog& log) {
    const bool journal = HoldsRunJournal(folder);
    const std::optional<TSetupLog> before = journal ? SetupLogIfAny(folder) : std::nullopt;
    const TInstallScope scope = before ? InstalledScope(*before) : GetInstallScope();
    if (RecoverInterruptedRun(folder, scope, uninstaller))
        log.Write("The run of setup that was cut short in " + folder + " was undone");
    if (journal && !FileExists(folder + Layout::SetupLog))
        return {before, {}, scope};
    if (HoldsWhatRemovalLeft(folder))
        return {std::nullopt, {}, scope};
    TSetupLog setupLog = ReadSetupLog(folder);
    return {setupLog, ReadFileList(folder), InstalledScope(setupLog)};
}

int Finish(TCopyArguments& arguments, TRunLog& log) {
    const bool quiet = static_cast<bool>(arguments.Result);
    // The original of a quiet run waits for the result, so its file stays until it has it.
    if (!quiet)
        WaitForOriginal(arguments);
    const std::string uninstaller = arguments.ProgramFolder + Layout::Uninstaller;
    TInstalled installed = FollowInterruptedRun(arguments.ProgramFolder, uninstaller, log);
    const TInstallScope scope = installed.Scope;
    TSetupLog setupLog;
    setupLog.ProductName = Product::Name;
    setupLog.ProgramFolder = arguments.ProgramFolder;
    if (installed.Log)
        setupLog = *installed.Log;
    const TRemovalResult result =
        installed.Log
            ? RemoveInstallation(setupLog, installed.Files, uninstaller, scope, quiet)
            : TRemovalResult{true, quiet ? std::vector<std::string>()
                                         : RemoveUninstallerAndFolder(setupLog, uninstaller, scope)};
    for (const std::string& line : result.Left)
        log.Write("Left: " + line);
    const int code = ExitCodeOf(result);
    if (!quiet) {
        Show(ReportText(result),
             result.FilesRemoved && result.Left.empty() ? MB_ICONINFORMATION : MB_ICONWARNING);
        return code;
    }
    log.Write(result.FilesRemoved ? "Removed " + std::string(Product::Name) : "Nothing else was removed");
    ReportToOriginal(arguments, code);
    if (result.FilesRemoved) {
        WaitForOriginal(arguments);
        for (const std::string& line : RemoveUninstallerAndFolder(setupLog, uninstaller, scope))
            log.Write("Left: " + line);
    }
    return code;
}

// The copy's log, appended to: the original started it.
TRunLog CopyLog(const TCopyArguments& arguments) {
    if (arguments.LogPath.empty())
        return {};
    try {
        return TRunLog(arguments.LogPath, true);
    } catch (const std::exception&) {
        return {};
    }
}

int RunCopy(TCopyArguments& arguments) {
    TRunLog log = CopyLog(arguments);
    int status = ExitCode::Failed;
    try {
        status = Finish(arguments, log);
    } catch (const std::exception& error) {
        log.Write("Error: " + std::string(error.what()) + " Nothing was removed.");
        if (arguments.Result)
            ReportToOriginal(arguments, status);
        else
            Show(std::string(error.what()) + "\n\nNothing was removed.", MB_ICONERROR);
    }
    RemoveOwnFolderAfterExit(std::move(arguments.HeldFolder));
    return status;
}

int RunOriginal() {
    TUninstallCommand command;
    try {
        command = ParseUninstallCommand(ProcessArguments());
    } catch (const std::exception& error) {
        // Not even the switches can be read, /quiet among them: no box, which might wait for nobody,
        // and the temporary log says why.
        command.SuppressMessageBoxes = command.TemporaryLog = true;
        command.Problem = error.what();
    }
    // A quiet run shows no box, not even about its own command line: nobody may be there to close it.
    // With no desktop, nothing can be asked at all.
    const bool desktop = HasInteractiveDesktop();
    if (!desktop || command.Quiet)
        command.SuppressMessageBoxes = true;
    const bool boxes = !command.SuppressMessageBoxes;
    TRunLog log;
    try {
        log = OpenUninstallLog(command);
    } catch (const std::exception& error) {
        if (boxes)
            Show(error.what(), MB_ICONERROR);
        return ExitCode::BadCommandLine;
    }
    log.Write("Command line: " + NarrowForLog(GetCommandLineW()));
    for (const std::string& note : command.Notes)
        log.Write(note);
    if (!desktop)
        log.Write("No desktop to show a window on: every question takes its safe answer");
    int status = ExitCode::Failed;
    if (!command.Problem.empty()) {
        log.Write("Error: " + command.Problem);
        if (boxes)
            Show(command.Problem, MB_ICONERROR);
        status = ExitCode::BadCommandLine;
    } else {
        try {
            status = Start(command, log);
        } catch (const std::exception& error) {
            log.Write("Error: " + std::string(error.what()) + " Nothing was removed.");
            if (boxes)
                Show(std::string(error.what()) + "\n\nNothing was removed.", MB_ICONERROR);
        }
    }
    log.Write("Exit code " + std::to_string(status));
    return status;
}

} // namespace

// Nothing escapes to the system, which would end the program with no exit code a tool can read.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) try {
    LoadDllsFromSystemFolderOnly();
    TCopyArguments arguments;
    if (ParseCopyArguments(arguments))
        return RunCopy(arguments);
    return RunOriginal();
} catch (...) {
    return ExitCode::Failed;
}
