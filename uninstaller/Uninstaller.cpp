// Uninstaller.exe: removes what setup installed. Started from the program folder it checks the setup log
// and the list of files, asks once, then hands over to a copy of itself in a fresh folder of the
// temporary folder, because a running program cannot delete its own file. The copy waits for the
// original to end, removes the installation, reports, and has its own folder removed after it ends.

#include "DllSearch.h"
#include "Product.h"
#include "Removal.h"
#include "SelfCopy.h"
#include "SetupLogFile.h"

#include <windows.h>
#include <exception>
#include <shellapi.h>
#include <string>
#include <vector>

namespace {

const std::string Title = std::string("Uninstall ") + Product::Name;

int Show(const std::string& text, UINT type) {
    return MessageBoxA(nullptr, text.c_str(), Title.c_str(), type | MB_SETFOREGROUND);
}

std::string ReportText(const std::vector<std::string>& left) {
    if (left.empty())
        return std::string(Product::Name) + " was removed from your computer.";
    std::string text =
        std::string(Product::Name) + " was removed from your computer, except for these items:\n";
    for (const std::string& line : left)
        text += "\n" + line;
    return text;
}

int Start() {
    const std::string folder = OwnFolder();
    ReadSetupLog(folder);
    ReadFileList(folder);
    if (Show("Do you want to remove " + std::string(Product::Name) +
                 " from your computer?\n\nFiles that you added to its folder are kept.",
             MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    StartCopyInTemporaryFolder(folder);
    return 0;
}

int Finish(const TCopyArguments& arguments) {
    WaitForOriginal(arguments);
    const TSetupLog log = ReadSetupLog(arguments.ProgramFolder);
    const std::vector<std::string> files = ReadFileList(arguments.ProgramFolder);
    const std::vector<std::string> left =
        RemoveInstallation(log, files, arguments.ProgramFolder + "Uninstaller.exe");
    Show(ReportText(left), left.empty() ? MB_ICONINFORMATION : MB_ICONWARNING);
    return left.empty() ? 0 : 1;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    LoadDllsFromSystemFolderOnly();
    TCopyArguments arguments;
    const bool copy = ParseCopyArguments(arguments);
    try {
        const int status = copy ? Finish(arguments) : Start();
        if (copy)
            RemoveOwnFolderAfterExit();
        return status;
    } catch (const std::exception& error) {
        Show(std::string(error.what()) + "\n\nNothing was removed.", MB_ICONERROR);
        if (copy)
            RemoveOwnFolderAfterExit();
        return 2;
    }
}
