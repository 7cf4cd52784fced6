// The program entry of setup.exe.
#include "Application.h"
#include "DllSearch.h"
#include "InstallDatas.h"
#include "MainFrame.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    LoadDllsFromSystemFolderOnly();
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
