// The program entry of setup.exe.
#include "Application.h"
#include "CommandLine.h"
#include "DllSearch.h"
#include "ExitCodes.h"
#include "InstallAccessories.h"
#include "InstallDatas.h"
#include "KernelHandle.h"
#include "MainFrame.h"
#include "OneRun.h"
#include "ProcessArguments.h"
#include "Product.h"
#include "ProgressWindow.h"
#include "RunLog.h"
#include "SilentSetup.h"
#include "Text.h"
#include "UninstallerCopies.h"
#include "VerifiedInput.h"
#include "VerifiedSetupFiles.h"
#include "resource.h"

#include <windows.h>
#include <algorithm>
#include <exception>
#include <optional>

namespace {

// A second click on setup in the same session brings the first one's window to the front instead of a
// message. False when there is no such window.
bool ShowFirstSetup() {
    const HWND first = FindWindowW(nullptr, L"Quorvel Setup");
    if (!first)
        return false;
    if (IsIconic(first))
        ShowWindow(first, SW_RESTORE);
    SetForegroundWindow(GetLastActivePopup(first));
    return true;
}

int ShowMessage(const std::string& text, UINT flags) {
    return Application.MessageBox(text, Application.Title, flags | MB_SETFOREGROUND);
}

// The log the command asks for; a run without the wizard, or a bare /LOG, writes one into the temporary
// folder. A log that cannot be made where asked is a bad value; one of the temporary folder's, no log.
TRunLog OpenRunLog(const TSetupCommand& command) {
    if (command.LogFile)
        return TRunLog(*command.LogFile, false);
    if (command.Windows == TSetupWindows::Wizard && !command.TemporaryLog)
        return {};
    try {
        return TRunLog::NewTemporary("Quorvel Setup");
    } catch (const std::exception&) {
        return {};
    }
}

// Text for whoever started setup from a console, or with its output redirected; nothing without either.
void WriteToConsole(const std::string& text) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    UniqueFileHandle console;
    if ((!out || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        console.reset(
            CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        out = console.get();
    }
    if (!out || out == INVALID_HANDLE_VALUE)
        return;
    DWORD done = 0;
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) {
        const std::wstring wide = Wide(text + "\n");
        WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
    } else {
        const std::string line = text + "\r\n";
        WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &done, nullptr);
    }
}

int Ended(TRunLog& log, int code) {
    log.Write("Exit code " + std::to_string(code));
    return code;
}

// Call only inside a catch block.
int Failed(const TSetupCommand& command, TRunLog& log, const std::exception& error) {
    log.Write("Error: " + std::string(error.what()));
    if (!command.SuppressMessageBoxes)
        Application.HandleException();
    return ExitCode::Failed;
}

int RunWizard(const TSetupCommand& command, TRunLog& log) {
    Application.Initialize();
    log.Write("Showing the wizard");
    bool installed = false;
    {
        const auto applyCommand = [&command] {
            ApplySetupCommand(command);
            // Its Start Menu page promises the shortcuts in a folder: only /NOICONS itself leaves them out.
            CreateProgramGroup = !command.NoIcons;
        };
        TFrameMain frame(applyCommand, TPagesCreation::AfterSplash);
        // The splash is on the screen while the pages, most of the start-up's time, are made.
        frame.ShowSplashThenCreatePages();
        Application.Run();
        installed = frame.InstallationCompleted();
    }
    ReleaseInstallSettings();
    if (const std::optional<std::string> differing = DifferingSetupFile()) {
        // The wizard showed it, and ended.
        log.Write("Error: " + *differing);
        return ExitCode::Failed;
    }
    log.Write(installed ? "Installed" : "Setup was left without installing");
    return installed ? ExitCode::Done : ExitCode::Cancelled;
}

int RunWithoutWizard(const TSetupCommand& command, TRunLog& log) {
    // Without a window this thread needs no apartment, whose making loads the display's driver: the links
    // make their own.
    if (command.Windows == TSetupWindows::None)
        return RunSilentSetup(command, log, ShowMessage, nullptr);
    Application.Initialize();
    TProgressWindow window(Product::Name);
    window.Show();
    window.Update();
    return RunSilentSetup(command, log, ShowMessage,
                          [&window](std::int64_t done, std::int64_t total, const std::string& status) {
                              window.ShowProgress(done, total, status);
                          });
}

// What payload dist put into this program to vouch for the files beside it, if it filled the room.
std::optional<SetupDigests::TRoom> OwnRoom() {
    const HRSRC found =
        FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_DIGESTS), MAKEINTRESOURCEW(10)); // RT_RCDATA
    const HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const auto* room = loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
    if (!room || SizeofResource(nullptr, found) < SetupDigests::RoomSize)
        return std::nullopt;
    return SetupDigests::Decode(room + SetupDigests::MarkerSize);
}

int Run(const TSetupCommand& command, TRunLog& log) {
    if (command.Scope == TInstallScope::AllUsers && !IsAdministrator()) {
        const std::string message = "An installation for all users needs an administrator's rights. Start "
                                    "setup as an administrator, or install for the current user with "
                                    "/CURRENTUSER.";
        log.Write("Error: " + message);
        if (!command.SuppressMessageBoxes)
            ShowMessage(message, MB_OK | MB_ICONERROR);
        return ExitCode::NeedsElevation;
    }
    // Held until the run ends, its error message included.
    const TOneRunClaim oneRun = ClaimOneRun();
    if (!oneRun) {
        log.Write("Error: " + oneRun.Refusal());
        if (command.Windows == TSetupWindows::Wizard && ShowFirstSetup())
            return ExitCode::AnotherRun;
        if (!command.SuppressMessageBoxes)
            ShowMessage(oneRun.Refusal(), MB_OK | MB_ICONWARNING);
        return ExitCode::AnotherRun;
    }
    // With the claim held, no uninstaller's copy runs: one that a killed uninstall left may go.
    RemoveLeftUninstallerCopies();
    try {
        // A distribution made by payload dist: nothing is shown or made from files it does not vouch for.
        const std::optional<SetupDigests::TRoom> room = OwnRoom();
        if (room)
            VerifySetupFiles(GetOwnProgramFolder(), *room);
        if (command.Windows == TSetupWindows::Wizard)
            return RunWizard(command, log);
        if (room)
            log.Write("license.txt is the file this setup was made with; Setup.dat and Uninstaller.dat are "
                      "checked block by block as they are read");
        return RunWithoutWizard(command, log);
    } catch (const std::exception& error) {
        // Shown while the claim is held: no other run starts under the message.
        return Failed(command, log, error);
    }
}

} // namespace

// Nothing escapes to the system, which would end the program with no exit code a tool can read.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) try {
    LoadDllsFromSystemFolderOnly();
    Application.Title = "Quorvel Setup";
    TSetupCommand command;
    TRunLog log;
    try {
        try {
            command = ParseSetupCommand(ProcessArguments());
        } catch (const std::exception& error) {
            // Not even the switches can be read, /SUPPRESSMSGBOXES among them: no box, which might wait
            // for nobody.
            command.SuppressMessageBoxes = true;
            command.Problem = error.what();
        }
        // A silent run shows no box about its own command line: nobody may be there to close it. With no
        // desktop, nothing can be asked at all. A run that shows and asks nothing needs no probe, whose
        // window costs loading the display's driver.
        const bool probed = !command.SuppressMessageBoxes || command.Windows != TSetupWindows::None;
        const bool desktop = probed && HasInteractiveDesktop();
        const bool boxes =
            desktop && !command.SuppressMessageBoxes && command.Windows == TSetupWindows::Wizard;
        if (!desktop)
            command.SuppressMessageBoxes = true;
        try {
            log = OpenRunLog(command);
        } catch (const std::exception& error) {
            if (boxes)
                ShowMessage(error.what(), MB_OK | MB_ICONERROR);
            return ExitCode::BadCommandLine;
        }
        log.Write("Command line: " + NarrowForLog(GetCommandLineW()));
        for (const std::string& note : command.Notes)
            log.Write(note);
        if (probed && !desktop)
            log.Write("No desktop to show a window on: every question takes its safe answer");
        if (command.Help && command.Problem.empty()) {
            const std::string help = SetupCommandLineHelp();
            if (boxes) {
                ShowMessage(help, MB_OK | MB_ICONINFORMATION);
            } else {
                log.Write(help);
                WriteToConsole(help);
            }
            return Ended(log, ExitCode::Done);
        }
        if (!command.Problem.empty()) {
            log.Write("Error: " + command.Problem);
            if (boxes)
                ShowMessage(command.Problem, MB_OK | MB_ICONERROR);
            return Ended(log, ExitCode::BadCommandLine);
        }
        if (command.Windows == TSetupWindows::Wizard && !desktop) {
            log.Write("Error: There is no desktop to show the wizard on. Start setup with /VERYSILENT to "
                      "install without one.");
            return Ended(log, ExitCode::BadCommandLine);
        }
        return Ended(log, Run(command, log));
    } catch (const std::exception& error) {
        return Ended(log, Failed(command, log, error));
    }
} catch (...) {
    return ExitCode::Failed;
}
