// A DLL named like a system one, as a web page could leave it in the Downloads folder beside setup.exe.
// Loaded into a process, it leaves "<its name>.loaded" beside itself, naming the program that loaded it.
#include <windows.h>

#include <string>

namespace {

void LeaveMarker(HINSTANCE self) {
    wchar_t dll[MAX_PATH] = {}, program[MAX_PATH] = {};
    GetModuleFileNameW(self, dll, MAX_PATH);
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    const HANDLE marker =
        CreateFileW((std::wstring(dll) + L".loaded").c_str(), FILE_APPEND_DATA,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker == INVALID_HANDLE_VALUE)
        return;
    const std::wstring line = std::wstring(program) + L"\r\n";
    DWORD written = 0;
    WriteFile(marker, line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(marker);
}

} // namespace

// What a program that imports dwmapi directly asks of it.
extern "C" __declspec(dllexport) HRESULT WINAPI DwmIsCompositionEnabled(BOOL* enabled) {
    *enabled = FALSE;
    return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        LeaveMarker(self);
    return TRUE;
}
