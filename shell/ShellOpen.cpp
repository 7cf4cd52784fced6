#include "ComScope.h"
#include "InstallAccessories.h"
#include "KernelHandle.h"
#include "Text.h"

#include <windows.h>
#include <algorithm>
#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace {

using UniqueBstr = UniqueHandle<NullHandleTraits<BSTR, SysFreeString>>;

VARIANT TextVariant(const UniqueBstr& text) {
    VARIANT variant{};
    variant.vt = VT_BSTR;
    variant.bstrVal = text.get();
    return variant;
}

// Asks the desktop's Explorer to open the target in its own process, which has the rights of the person
// at the desktop. False when there is no Explorer to ask (another shell or none, and often Wine's).
bool OpenThroughTheDesktopsExplorer(const std::wstring& target) {
    const ComScope com;
    ComPtr<IShellWindows> windows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(&windows))))
        return false;
    VARIANT desktop{};
    desktop.vt = VT_I4;
    desktop.lVal = CSIDL_DESKTOP;
    VARIANT noRoot{};
    LONG window = 0;
    ComPtr<IDispatch> found;
    if (windows->FindWindowSW(&desktop, &noRoot, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, &found) != S_OK ||
        !found)
        return false;
    ComPtr<IServiceProvider> services;
    ComPtr<IShellBrowser> browser;
    ComPtr<IShellView> view;
    ComPtr<IDispatch> background, application;
    ComPtr<IShellFolderViewDual> folderView;
    ComPtr<IShellDispatch2> shell;
    if (FAILED(found.As(&services)) ||
        FAILED(services->QueryService(SID_STopLevelBrowser, IID_PPV_ARGS(&browser))) ||
        FAILED(browser->QueryActiveShellView(&view)) ||
        FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_PPV_ARGS(&background))) ||
        FAILED(background.As(&folderView)) || FAILED(folderView->get_Application(&application)) ||
        FAILED(application.As(&shell)))
        return false;
    // This run was clicked last: it lets Explorer bring the page to the front, as if opened there.
    DWORD explorer = 0;
    if (GetWindowThreadProcessId(reinterpret_cast<HWND>(static_cast<LONG_PTR>(window)), &explorer))
        AllowSetForegroundWindow(explorer);
    const UniqueBstr file(SysAllocString(target.c_str())), none(SysAllocString(L"")),
        open(SysAllocString(L"open"));
    VARIANT show{};
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    return SUCCEEDED(
        shell->ShellExecute(file.get(), TextVariant(none), TextVariant(none), TextVariant(open), show));
}

// An http or https address in printable ASCII without blanks or quotes: rundll32 hands the rest of its
// command line on as one text, in the code page.
bool IsPlainWebAddress(const std::string& target) {
    const std::string_view text(target);
    return (SameText(text.substr(0, 5), "http:") || SameText(text.substr(0, 6), "https:")) &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F && c != '"'; });
}

// Has the shell's handler of the web address started with this run's token cut down to a standard
// user's: the Administrators group only for denying, no privileges, medium integrity. It is still this
// administrator's account, not that of the person at the desktop, so it only stands in when the desktop
// has no Explorer to ask; a browser with this run's own rights is never started.
void OpenAsStandardUser(const std::wstring& address) {
    UniqueKernelHandle process, restricted;
    BYTE administrators[SECURITY_MAX_SID_SIZE], medium[SECURITY_MAX_SID_SIZE];
    DWORD administratorsSize = sizeof administrators, mediumSize = sizeof medium;
    if (!OpenProcessToken(GetCurrentProcess(),
                          TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT,
                          process.put()) ||
        !CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &administratorsSize) ||
        !CreateWellKnownSid(WinMediumLabelSid, nullptr, medium, &mediumSize))
        return;
    SID_AND_ATTRIBUTES denyOnly{administrators, 0};
    TOKEN_MANDATORY_LABEL label{{medium, SE_GROUP_INTEGRITY}};
    if (!CreateRestrictedToken(process.get(), DISABLE_MAX_PRIVILEGE, 1, &denyOnly, 0, nullptr, 0, nullptr,
                               restricted.put()) ||
        !SetTokenInformation(restricted.get(), TokenIntegrityLevel, &label, sizeof label + mediumSize))
        return;
    // From the system folder, in it: nothing is loaded from beside setup.
    const std::wstring system = Wide(GetShellFolder(sfSystem)), program = system + L"\\rundll32.exe";
    std::wstring command = L"\"" + program + L"\" url.dll,FileProtocolHandler " + address;
    // It holds none of setup's standard handles, which a deployment tool may read to their end.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION started{};
    if (CreateProcessAsUserW(restricted.get(), program.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, system.c_str(), &startup, &started)) {
        const UniqueKernelHandle thread(started.hThread), process(started.hProcess);
    }
}

} // namespace

void ShellOpen(const std::string& Target) {
    const std::wstring target = Wide(Target);
    if (!ElevatedAboveTheDesktop())
        ShellExecuteW(GetDesktopWindow(), L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    else if (!OpenThroughTheDesktopsExplorer(target) && IsPlainWebAddress(Target))
        OpenAsStandardUser(target);
}
