// The sample product that the demonstration and the end-to-end tests install: it says what it is and
// where it was installed.
#include <windows.h>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    wchar_t path[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
    std::wstring folder = path;
    folder.erase(folder.find_last_of(L'\\') + 1);
    const std::wstring text = L"Quorvel 1.0 by Braxhollow\n\nInstalled in " + folder;
    MessageBoxW(nullptr, text.c_str(), L"Quorvel", MB_OK | MB_ICONINFORMATION);
    return 0;
}
