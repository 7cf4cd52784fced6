#include "InstallAccessories.h"
#include "Text.h"

#include <windows.h>
#include <shellapi.h>

void ShellOpen(const std::string& Target) {
    ShellExecuteW(GetDesktopWindow(), L"open", Wide(Target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
