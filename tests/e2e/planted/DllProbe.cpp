// Loads each named DLL by name, as a system DLL or the program itself may, after restricting the DLL
// search as setup.exe does when given --restricted. Shows that the planted DLLs are found beside a
// program whose search is not restricted, and not found beside one whose search is.
//   dll_probe [--restricted] NAME...
#include "DllSearch.h"

#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--restricted") == 0) {
        LoadDllsFromSystemFolderOnly();
        first = 2;
    }
    for (int i = first; i < argc; ++i)
        LoadLibraryA(argv[i]);
    return 0;
}
