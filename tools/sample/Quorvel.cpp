// The sample product that the demonstration and the end-to-end tests install: it says what it is and
// where it was installed.
#include <windows.h>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    folder.erase(folder.find_last_of('\\') + 1);
    const std::string text = "Quorvel 1.0 by Braxhollow\n\nInstalled in " + folder;
    MessageBoxA(nullptr, text.c_str(), "Quorvel", MB_OK | MB_ICONINFORMATION);
    return 0;
}
