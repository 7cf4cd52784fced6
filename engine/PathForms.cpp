/*
 * Gets a path's long form from its text, but its final place from an open handle to what it leads
 * to.
 */
#include "PathForms.h"

#include "FinalPath.h"
#include "KernelHandle.h"
#include "Text.h"

#include <windows.h>

std::string LongPath(const std::wstring& Path) {
    return Narrow(
        SizedText([&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(Path.c_str(), buffer, size); }));
}

std::string FinalPath(const std::wstring& Path) {
    // Backup semantics lets a folder be opened too; with no access asked, the handle serves only
    // for queries.
    const UniqueFileHandle file(CreateFileW(Path.c_str(), 0,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file)
        return {};
    return FinalPathOf(file.get());
}
