#include "InstallAccessories.h"

#include <windows.h>
#include <shellapi.h>

void ShellOpen(const std::string& Target) {
    ShellExecuteA(GetDesktopWindow(), "open", Target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
