// Runs the installation without any window, from the built-in settings and the archives in the current
// folder: for demonstrations and end-to-end checks of what an installation leaves behind.

#include "ComScope.h"
#include "InstallDatas.h"
#include "Text.h"

#include <windows.h>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

const char Usage[] = "usage: headless_install [--program-folder DIR] [--start-menu NAME] [--associate]\n"
                     "                        [--start-page] [--no-desktop-icon] [--no-music]\n";

bool ApplyOption(int argc, char** argv, int& i) {
    const std::string option = argv[i];
    if (option == "--associate")
        AssociateExtension = true;
    else if (option == "--start-page")
        SetStartPage = true;
    else if (option == "--no-desktop-icon")
        CreateDesktopIcon = false;
    else if (option == "--no-music")
        PlayMusic = false;
    else if (option == "--program-folder" && i + 1 < argc)
        ProgramFolder = argv[++i];
    else if (option == "--start-menu" && i + 1 < argc)
        StartMenuFolder = argv[++i];
    else
        return false;
    return true;
}

} // namespace

// The settings, released on every path.
class SettingsScope {
  public:
    SettingsScope() { InitInstallSettings(); }
    ~SettingsScope() { ReleaseInstallSettings(); }
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;
};

int main(int argc, char** argv) {
    try {
        // COM on this thread, as the program entry has it.
        const ComScope com;
        const SettingsScope settings;
        // The archives of this tool's run are those of the current folder, not of its own.
        wchar_t current[MAX_PATH + 1] = {};
        const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, current);
        if (length == 0 || length > MAX_PATH)
            throw std::runtime_error("Cannot read the current folder");
        SourceFolder = Narrow(current);
        for (int i = 1; i < argc; ++i) {
            if (!ApplyOption(argc, argv, i)) {
                std::fputs(Usage, stderr);
                return 2;
            }
        }
        OnInstalled = [] {
            std::printf("Installed %s into %s\n", ProductName.c_str(), ProgramFolder.c_str());
        };
        RunInstallation();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
