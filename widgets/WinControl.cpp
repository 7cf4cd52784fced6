#include "WinControl.h"

#include "Application.h"
#include "CommonControls.h"
#include "Container.h"
#include "Text.h"

#include <stdexcept>
#include <vector>

namespace {

const wchar_t OwnClassName[] = L"QuorvelWindow";
// Marks the windows of this library with their object; a property, so that no control's own data is used.
const wchar_t ControlProperty[] = L"QuorvelControl";

int NextControlId() {
    static int id = 100;
    return ++id;
}

} // namespace

TWinControl::TWinControl(TWinContainer* Parent) : TControl(Parent) {}

TWinControl::~TWinControl() {
    if (HWND window = handle_.get()) {
        Detach();
        DestroyWindow(window);
    }
}

void TWinControl::CreateHandle(const wchar_t* className, DWORD style, DWORD exStyle, const std::string& text,
                               HWND owner) {
    static const ATOM ownClass = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.lpszClassName = OwnClassName;
        return RegisterClassExW(&windowClass);
    }();
    if (!ownClass)
        throw std::runtime_error("Cannot register the window class");

    if (className)
        LoadCommonControls();
    HWND parent = Parent() ? Parent()->Handle() : owner;
    const RECT bounds = DeviceRect();
    const bool child = (style & WS_CHILD) != 0;
    if (!(style & WS_VISIBLE))
        StartHidden();
    HMENU id = child ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())) : nullptr;
    HWND window = CreateWindowExW(exStyle, className ? className : OwnClassName, Wide(text).c_str(), style,
                                  child ? bounds.left : CW_USEDEFAULT, child ? bounds.top : CW_USEDEFAULT,
                                  bounds.right - bounds.left, bounds.bottom - bounds.top, parent, id,
                                  GetModuleHandleW(nullptr), className ? nullptr : this);
    if (!window)
        throw std::runtime_error("Cannot create window: error " + std::to_string(GetLastError()));
    if (className) {
        handle_.reset(window);
        SetPropW(window, ControlProperty, this);
        subclassed_ = SetControlSubclass(window, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this)) != FALSE;
    }
}

TWinControl* TWinControl::FromHandle(HWND window) {
    return window ? static_cast<TWinControl*>(GetPropW(window, ControlProperty)) : nullptr;
}

// The window was destroyed with its parent, or is about to be destroyed by its owner: forget it.
void TWinControl::Detach() {
    HWND window = handle_.release();
    if (!window)
        return;
    RemovePropW(window, ControlProperty);
    if (subclassed_)
        RemoveControlSubclass(window, SubclassProc, 0);
    subclassed_ = false;
}

LRESULT TWinControl::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = handle_.get();
    const bool subclassed = subclassed_;
    if (message == WM_NCDESTROY) {
        Detach();
        return subclassed ? DefControlSubclassProc(window, message, wParam, lParam)
                          : DefWindowProcW(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    try {
        if (HandleMessage(message, wParam, lParam, result))
            return result;
    } catch (...) {
        // No exception crosses a Win32 frame: the default handler shows it and the loop goes on.
        Application.HandleException();
        return 0;
    }
    return subclassed ? DefControlSubclassProc(window, message, wParam, lParam)
                      : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK TWinControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* control = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        control->handle_.reset(window);
        SetPropW(window, ControlProperty, control);
    }
    TWinControl* control = FromHandle(window);
    if (!control)
        return DefWindowProcW(window, message, wParam, lParam);
    return control->Dispatch(message, wParam, lParam);
}

LRESULT CALLBACK TWinControl::SubclassProc(HWND, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR data) {
    return reinterpret_cast<TWinControl*>(data)->Dispatch(message, wParam, lParam);
}

bool TWinControl::HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}

bool TWinControl::Enabled() const {
    return IsWindowEnabled(Handle()) != FALSE;
}

void TWinControl::SetEnabled(bool Enabled) {
    EnableWindow(Handle(), Enabled);
}

std::string TWinControl::Text() const {
    std::wstring text(GetWindowTextLengthW(Handle()) + 1, L'\0');
    text.resize(GetWindowTextW(Handle(), text.data(), static_cast<int>(text.size())));
    return Narrow(text);
}

void TWinControl::SetText(const std::string& Text) {
    if (!SetWindowTextW(Handle(), Wide(Text).c_str()))
        throw std::runtime_error("Cannot set the text of a window");
}

void TWinControl::SetFont(const TFont& font) {
    font_ = CreateFontFor(font);
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
}

void TWinControl::SendToBack() {
    SetWindowPos(Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::Update() {
    RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TWinControl::BoundsChanged() {
    if (!Handle() || !(GetWindowLongW(Handle(), GWL_STYLE) & WS_CHILD))
        return;
    const RECT bounds = DeviceRect();
    SetWindowPos(Handle(), nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                 bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::VisibleChanged() {
    if (Handle())
        ShowWindow(Handle(), Visible() ? SW_SHOW : SW_HIDE);
}
