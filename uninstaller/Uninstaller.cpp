// Stands in for the uninstaller, which comes with a later release; it removes nothing.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    MessageBoxA(nullptr,
                "This version of Quorvel has no uninstaller yet, and nothing was removed.\n\n"
                "To remove Quorvel, delete its folder and its Start Menu group.",
                "Uninstall Quorvel", MB_OK | MB_ICONINFORMATION);
    return 0;
}
