// A program with dwmapi in its import table: the loader takes that DLL before any code of the program
// runs, so no restriction can help. The import check must refuse it, and a planted dwmapi.dll beside it
// is loaded.
#include <windows.h>

#include <dwmapi.h>

int main() {
    BOOL enabled = FALSE;
    return SUCCEEDED(DwmIsCompositionEnabled(&enabled)) ? 0 : 1;
}
