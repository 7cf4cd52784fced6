// The program entry of setup.exe.
#include "Application.h"
#include "DllSearch.h"
#include "InstallDatas.h"
#include "KernelHandle.h"
#include "MainFrame.h"

#include <windows.h>

namespace {

// One setup at a time in a session: two runs would install over each other. Held until the program
// ends. False, with the first one's window brought to the front, when another setup runs.
bool FirstSetupRunning(UniqueKernelHandle& mutex) {
    mutex.reset(CreateMutexW(nullptr, FALSE, L"Local\\Braxhollow.Quorvel.Setup"));
    if (!mutex || GetLastError() != ERROR_ALREADY_EXISTS)
        return true;
    if (const HWND first = FindWindowW(nullptr, L"Quorvel Setup")) {
        if (IsIconic(first))
            ShowWindow(first, SW_RESTORE);
        SetForegroundWindow(GetLastActivePopup(first));
    }
    return false;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    LoadDllsFromSystemFolderOnly();
    UniqueKernelHandle oneSetup;
    if (!FirstSetupRunning(oneSetup))
        return 0;
    try {
        Application.Initialize();
        Application.Title = "Quorvel Setup";
        {
            TFrameMain frame;
            frame.Show();
            Application.Run();
        }
        ReleaseInstallSettings();
        return 0;
    } catch (...) {
        Application.HandleException();
        return 1;
    }
}
