// Loads each named DLL by name, as a system DLL or the program itself may, after restricting the DLL
// search as setup.exe does when given --restricted. Shows that the planted DLLs are found beside a
// program whose search is not restricted, and not found beside one whose search is.
//   dll_probe [--restricted] NAME...
#include "DllSearch.h"

#include <windows.h>

#include <cwchar>
#include <shellapi.h>

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return 2;
    int first = 1;
    if (argc > 1 && std::wcscmp(argv[1], L"--restricted") == 0) {
        LoadDllsFromSystemFolderOnly();
        first = 2;
    }
    for (int i = first; i < argc; ++i)
        LoadLibraryW(argv[i]);
    return 0;
}
