/*
 * Asks the system where the running program lies and returns the parent folder of that path: on
 * Windows through the module's file name, elsewhere through the /proc/self/exe link. A failed
 * lookup raises EArchiveError.
 */
#include "program_folder.h"

#include "ArchiveError.h"

#include <string>
#ifdef _WIN32
#include <windows.h>
#endif

std::filesystem::path RunningProgramFolder() {
#ifdef _WIN32
    // A path longer than the buffer comes back cut short: the buffer grows until it fits.
    std::wstring Path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD Length = GetModuleFileNameW(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
        if (Length == 0)
            throw EArchiveError("The path of the payload program itself cannot be read");
        // A path cut short fills the buffer and returns its full size, so only a smaller Length
        // proves that the path fitted.
        if (Length < Path.size()) {
            Path.resize(Length);
            return std::filesystem::path(Path).parent_path();
        }
        Path.resize(Path.size() * 2);
    }
#else
    std::error_code Error;
    const std::filesystem::path Path = std::filesystem::read_symlink("/proc/self/exe", Error);
    if (Error)
        throw EArchiveError("The path of the payload program itself cannot be read: " + Error.message());
    return Path.parent_path();
#endif
}
