#include "FinalPath.h"

#include "Text.h"

std::string FinalPathOf(HANDLE Handle) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    // Too short a buffer gives the size it needs.
    while ((length = GetFinalPathNameByHandleW(Handle, path.data(), static_cast<DWORD>(path.size()),
                                               FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)) >= path.size())
        path.resize(length);
    path.resize(length);
    if (path.starts_with(L"\\\\?\\UNC\\"))
        return Narrow(L"\\\\" + path.substr(8));
    return Narrow(path.starts_with(L"\\\\?\\") ? path.substr(4) : path);
}
