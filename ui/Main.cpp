// The program entry of setup.exe.
#include "Application.h"
#include "DllSearch.h"
#include "InstallDatas.h"
#include "KernelHandle.h"
#include "MainFrame.h"
#include "OneRun.h"

#include <windows.h>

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

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    LoadDllsFromSystemFolderOnly();
    Application.Title = "Quorvel Setup";
    // Held until the program ends, its error message included.
    UniqueKernelHandle oneRun;
    try {
        oneRun = ClaimOneRun();
        if (!oneRun) {
            if (ShowFirstSetup())
                return 0;
            Application.MessageBox(AnotherRunMessage(), Application.Title,
                                   MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
            return 1;
        }
        Application.Initialize();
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
