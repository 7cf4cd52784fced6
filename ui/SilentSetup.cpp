#include "SilentSetup.h"

#include "ArchiveError.h"
#include "ExitCodes.h"
#include "FileError.h"
#include "InstallAccessories.h"
#include "InstallDatas.h"
#include "Text.h"

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

namespace {

// A file in use is looked at again for about this long before a run without questions gives up.
constexpr std::chrono::seconds FileInUsePatience(30);

const char* ButtonName(int button) {
    switch (button) {
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    case IDRETRY:
        return "Retry";
    case IDCANCEL:
        return "Cancel";
    default:
        return "OK";
    }
}

std::string ScopeName(TInstallScope scope) {
    return scope == TInstallScope::AllUsers ? "all users" : "the current user";
}

class TSilentRun {
  public:
    TSilentRun(const TSetupCommand& command, TRunLog& log, const TShowMessage& showMessage)
        : command_(command), log_(log), showMessage_(showMessage) {}

    // The answer to a question: the person's, or the safe one.
    int Ask(const std::string& question, UINT flags, int safe) {
        log_.Write("Question: " + question);
        int answer = command_.SuppressMessageBoxes ? 0 : showMessage_(question, flags);
        const bool safeTaken = answer == 0;
        if (safeTaken)
            answer = safe;
        log_.Write(std::string("Answer: ") + ButtonName(answer) + (safeTaken ? " (the safe answer)" : ""));
        return answer;
    }

    // Without a person, a file in use is looked at again for a while, then the run gives up.
    bool RetryFileInUse(const std::string& message) {
        const auto now = std::chrono::steady_clock::now();
        if (!firstInUse_)
            firstInUse_ = now;
        if (command_.SuppressMessageBoxes) {
            log_.Write("In use: " + message);
            if (now - *firstInUse_ < FileInUsePatience)
                return true;
            log_.Write("Answer: Cancel (still in use after " + std::to_string(FileInUsePatience.count()) +
                       " seconds)");
        } else if (Ask(message, MB_RETRYCANCEL | MB_ICONWARNING, IDCANCEL) == IDRETRY) {
            return true;
        }
        fileInUse_ = true;
        return false;
    }

    int Failed(const std::string& message, int code) { return Failed(message, message, code); }

    // The box shows the message; the log also names the file and the system's reason.
    int Failed(const std::string& message, const std::string& logged, int code) {
        log_.Write("Error: " + logged);
        if (!command_.SuppressMessageBoxes)
            showMessage_(message, MB_OK | MB_ICONERROR);
        return code;
    }

    int FailedRun(const std::exception& error) {
        if (fileInUse_)
            return Failed(error.what(), ErrorForLog(error), ExitCode::FileInUse);
        const auto* system = dynamic_cast<const ESystemError*>(&error);
        const bool diskFull = system && IsDiskFull(system->SystemCode());
        return Failed(error.what(), ErrorForLog(error), diskFull ? ExitCode::DiskFull : ExitCode::Failed);
    }

  private:
    const TSetupCommand& command_;
    TRunLog& log_;
    const TShowMessage& showMessage_;
    std::optional<std::chrono::steady_clock::time_point> firstInUse_;
    bool fileInUse_ = false;
};

// Takes back what the run set in the settings' process-wide handlers and values.
class TSettingsScope {
  public:
    TSettingsScope() { InitInstallSettings(); }
    ~TSettingsScope() {
        OnFileInUse = nullptr;
        OnCloseApplications = nullptr;
        OnInstallProgress = nullptr;
        ReleaseInstallSettings();
    }
    TSettingsScope(const TSettingsScope&) = delete;
    TSettingsScope& operator=(const TSettingsScope&) = delete;
};

// The destination as the run will check it: a refused folder is a bad value, unless the product is
// installed elsewhere, which has its own exit code.
int CheckDestination(TSilentRun& run, std::string& folder) {
    try {
        folder = CheckedDestination(ProgramFolder);
        return ExitCode::Done;
    } catch (const std::exception& error) {
        const std::optional<std::string> existing = FindExistingInstallation();
        bool elsewhere = false;
        try {
            elsewhere = existing && !SameText(*existing, CanonicalFolder(ProgramFolder));
        } catch (const std::exception&) {
            // The folder itself is refused.
        }
        return run.Failed(error.what(), elsewhere ? ExitCode::InstalledElsewhere : ExitCode::BadCommandLine);
    }
}

// What the run does to an installation that is there: updates it in its own mode, repairs it, or goes
// back to an older version only when allowed. Each refusal has its own exit code.
int CheckEarlierInstallation(TSilentRun& run, TRunLog& log) {
    const std::optional<TEarlierInstallation> earlier = FindEarlierInstallation();
    if (earlier) {
        if (const std::string problem = ModeProblem(*earlier); !problem.empty())
            return run.Failed(problem, ExitCode::OtherMode);
        if (const std::string problem = DowngradeProblem(*earlier); !problem.empty())
            return run.Failed(problem, ExitCode::Downgrade);
    }
    // The mode switch itself was checked before; this is an installation for all users that is there.
    if (earlier && InstallScope == TInstallScope::AllUsers && !IsAdministrator())
        return run.Failed(ProductName + " is installed for all users in " + earlier->Folder +
                              ", and only an administrator can change that installation. Start setup as an "
                              "administrator.",
                          ExitCode::NeedsElevation);
    if (!earlier)
        return ExitCode::Done;
    const std::string version = earlier->Version.empty() ? "an earlier version" : earlier->Version;
    log.Write("Found " + ProductName + " " + version + " installed for " + ScopeName(earlier->Scope) +
              " in " + earlier->Folder +
              ": it is updated in its own mode, with its choices unless a switch changes them");
    if (earlier->Version == ProductVersion)
        log.Write("Repairing " + ProductName + " " + ProductVersion);
    else
        log.Write("Installing " + ProductName + " " + ProductVersion + " over " + version);
    return ExitCode::Done;
}

} // namespace

void ApplySetupCommand(const TSetupCommand& command) {
    if (command.Scope && *command.Scope != InstallScope) {
        InstallScope = *command.Scope;
        // The default folder is that of the mode, unless an installation is still there.
        if (!FindExistingInstallation())
            ProgramFolder = DefaultProgramFolder();
    }
    if (command.ProgramFolder)
        ProgramFolder = *command.ProgramFolder;
    AllowDowngrade = command.AllowDowngrade;
    CloseApplications = command.CloseApplications != TCloseApplications::DontClose;
    ForceCloseApplications = command.CloseApplications == TCloseApplications::Force;
    RestartApplications = command.RestartApplications;
    if (command.StartMenuFolder)
        StartMenuFolder = *command.StartMenuFolder;
    const TSetupTasks tasks = ChosenTasks(command, {CreateDesktopIcon, AssociateExtension, SetStartPage});
    CreateDesktopIcon = tasks.DesktopIcon;
    AssociateExtension = tasks.Association;
    SetStartPage = tasks.StartPage;
    if (command.NoIcons)
        CreateProgramGroup = false;
    else if (command.StartMenuFolder)
        CreateProgramGroup = true;
}

int RunSilentSetup(const TSetupCommand& Command, TRunLog& Log, const TShowMessage& ShowMessage,
                   const TShowProgress& ShowProgress) {
    TSilentRun run(Command, Log, ShowMessage);
    const TSettingsScope settings;
    const TSystemFoldersRead systemFolders;
    ApplySetupCommand(Command);
    PlayMusic = false;
    Log.Write("Installing " + ProductName + " for " + ScopeName(InstallScope));
    Log.Write("Program folder: " + ProgramFolder);
    Log.Write(CreateProgramGroup ? "Start Menu folder: " + StartMenuFolder : "No Start Menu folder");
    Log.Write(std::string("Tasks: desktop icon ") + (CreateDesktopIcon ? "yes" : "no") +
              ", file association " + (AssociateExtension ? "yes" : "no") + ", start page " +
              (SetStartPage ? "yes" : "no"));
    Log.Write("Setup files: " + SourceFolder);
    Log.Write("The license agreement in " + LicenseFile +
              " is accepted by whoever started this silent setup");

    if (const int refused = CheckEarlierInstallation(run, Log); refused != ExitCode::Done)
        return refused;
    std::string folder;
    if (const int refused = CheckDestination(run, folder); refused != ExitCode::Done)
        return refused;
    if (const std::string problem = StartMenuGroupProblem(StartMenuFolder); !problem.empty())
        return run.Failed(problem, ExitCode::BadCommandLine);
    if (NeedsConsentForOtherFiles(folder)) {
        if (run.Ask(OtherFilesQuestion(folder), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, IDNO) != IDYES) {
            Log.Write("Cancelled: nothing was installed");
            return ExitCode::Cancelled;
        }
        FolderWithOtherFilesAccepted = folder;
    }

    OnFileInUse = [&run](const std::string& message) { return run.RetryFileInUse(message); };
    // Without a person, the programs that hold the product's files are closed unless told otherwise.
    OnCloseApplications = [&Log](const std::string& programs) {
        Log.Write("Closing " + programs + ": " +
                  (programs.find(',') == std::string::npos ? "it holds" : "they hold") +
                  " files that setup must replace" + (ForceCloseApplications ? " (ended if need be)" : "") +
                  (RestartApplications ? "; started again after the run" : ""));
        return true;
    };
    // The files are too many to name one by one: the log names the steps after them. The first report at
    // the full size is still the last file's.
    bool filesDone = false;
    std::string lastStep;
    OnInstallProgress = [&](std::int64_t done, std::int64_t total, const std::string& status) {
        if (done == total && !filesDone) {
            filesDone = true;
            Log.Write("Extracted the files");
        } else if (done == total && status != lastStep) {
            Log.Write(status);
            lastStep = status;
        }
        if (ShowProgress)
            ShowProgress(done, total, status);
    };
    Log.Write("Extracting Setup.dat and Uninstaller.dat");
    try {
        RunInstallation();
    } catch (const std::exception& error) {
        const int code = run.FailedRun(error);
        Log.Write("The installation was rolled back: nothing was changed");
        return code;
    }
    Log.Write("Installed " + ProductName + " into " + ProgramFolder);
    return ExitCode::Done;
}
