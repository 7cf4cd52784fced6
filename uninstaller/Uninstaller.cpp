// Uninstaller.exe: removes what setup installed. Started from the program folder it claims the one run
// of setup or uninstaller, checks the setup log and the list of files, asks once, then hands over to a
// copy of itself in a fresh folder of a temporary folder, because a running program cannot delete its
// own file. The copy inherits the claim, waits for the original to end, removes the installation,
// reports, and has its own folder removed after it ends.

#include "DllSearch.h"
#include "InstallAccessories.h"
#include "KernelHandle.h"
#include "OneRun.h"
#include "Product.h"
#include "Removal.h"
#include "SelfCopy.h"
#include "SetupLogFile.h"
#include "Text.h"

#include <windows.h>
#include <exception>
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

int Start() {
    const UniqueKernelHandle oneRun = ClaimOneRun();
    if (!oneRun) {
        Show(AnotherRunMessage(), MB_ICONWARNING);
        return 2;
    }
    const std::string folder = GetOwnProgramFolder();
    InstalledScope(ReadSetupLog(folder));
    ReadFileList(folder);
    if (Show("Do you want to remove " + std::string(Product::Name) +
                 " from your computer?\n\nFiles that you added to its folder are kept.",
             MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    StartCopyInTemporaryFolder(folder, oneRun.get());
    return 0;
}

int Finish(TCopyArguments& arguments) {
    WaitForOriginal(arguments);
    const TSetupLog log = ReadSetupLog(arguments.ProgramFolder);
    const TInstallScope scope = InstalledScope(log);
    const std::vector<std::string> files = ReadFileList(arguments.ProgramFolder);
    const TRemovalResult result =
        RemoveInstallation(log, files, arguments.ProgramFolder + "Uninstaller.exe", scope);
    const bool complete = result.FilesRemoved && result.Left.empty();
    Show(ReportText(result), complete ? MB_ICONINFORMATION : MB_ICONWARNING);
    return complete ? 0 : 1;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    LoadDllsFromSystemFolderOnly();
    TCopyArguments arguments;
    const bool copy = ParseCopyArguments(arguments);
    try {
        const int status = copy ? Finish(arguments) : Start();
        if (copy)
            RemoveOwnFolderAfterExit(std::move(arguments.HeldFolder));
        return status;
    } catch (const std::exception& error) {
        Show(std::string(error.what()) + "\n\nNothing was removed.", MB_ICONERROR);
        if (copy)
            RemoveOwnFolderAfterExit(std::move(arguments.HeldFolder));
        return 2;
    }
}
