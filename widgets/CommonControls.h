#pragma once

#include <windows.h>
#include <commctrl.h>

// The common controls, loaded and registered when the first control is made: loading comctl32 (version
// 6, with its visual styles) costs 30 ms under Wine, which a run without windows never needs.
void LoadCommonControls();

// As the system's; only once LoadCommonControls has succeeded.
BOOL SetControlSubclass(HWND Window, SUBCLASSPROC Procedure, UINT_PTR Id, DWORD_PTR Data) noexcept;
BOOL RemoveControlSubclass(HWND Window, SUBCLASSPROC Procedure, UINT_PTR Id) noexcept;
LRESULT DefControlSubclassProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) noexcept;
