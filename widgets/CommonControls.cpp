#include "CommonControls.h"

#include "Text.h"

#include <stdexcept>
#include <string>

namespace {

struct TCommonControls {
    decltype(&SetWindowSubclass) SetSubclass = nullptr;
    decltype(&RemoveWindowSubclass) RemoveSubclass = nullptr;
    decltype(&DefSubclassProc) DefSubclass = nullptr;
};

TCommonControls Bound;

template <class Function> void Bind(HMODULE module, Function& function, const char* name) {
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    if (!function)
        throw std::runtime_error(std::string("The common controls (comctl32.dll) lack ") + name + ": " +
                                 SystemMessage(GetLastError()) + ".");
}

TCommonControls Load() {
    // From the system only; the manifest's dependency makes it version 6. A Windows 7 without its update
    // 2533623 knows no such flag: the manifest's version is still found before any other folder, as when
    // the program imported it. Kept for the process: its windows live until the end.
    HMODULE module = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
        module = LoadLibraryW(L"comctl32.dll");
    if (!module)
        throw std::runtime_error(
            "Cannot load the common controls (comctl32.dll): " + SystemMessage(GetLastError()) + ".");
    decltype(&InitCommonControlsEx) initialize = nullptr;
    Bind(module, initialize, "InitCommonControlsEx");
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_TREEVIEW_CLASSES};
    initialize(&controls);
    TCommonControls bound;
    Bind(module, bound.SetSubclass, "SetWindowSubclass");
    Bind(module, bound.RemoveSubclass, "RemoveWindowSubclass");
    Bind(module, bound.DefSubclass, "DefSubclassProc");
    return bound;
}

} // namespace

void LoadCommonControls() {
    // Tried again after a failure, which the caller reports.
    if (!Bound.SetSubclass)
        Bound = Load();
}

BOOL SetControlSubclass(HWND Window, SUBCLASSPROC Procedure, UINT_PTR Id, DWORD_PTR Data) noexcept {
    return Bound.SetSubclass(Window, Procedure, Id, Data);
}

BOOL RemoveControlSubclass(HWND Window, SUBCLASSPROC Procedure, UINT_PTR Id) noexcept {
    return Bound.RemoveSubclass(Window, Procedure, Id);
}

LRESULT DefControlSubclassProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) noexcept {
    return Bound.DefSubclass(Window, Message, WParam, LParam);
}
