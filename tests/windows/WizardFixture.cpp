/*
 * Gives the wizard tests a window whose message boxes land in a list, and puts the shared
 * Application state back after each test. SetUp installs the recorder before CreateFrame builds
 * the window, so a box raised during construction is caught too.
 */
#include "WizardFixture.h"

#include "Application.h"
#include "InstallAccessories.h"
#include "InstallDatas.h"
#include "Text.h"

#include <gtest/gtest.h>

void WizardTest::SetUp() {
    DeleteFileW(Wide(licensePath).c_str());
    Application.Title = "Quorvel Setup";
    Application.OnMessageBox = [this](const std::string& text, const std::string& caption, UINT flags) {
        messages.push_back({text, caption, flags});
        // MB_YESNO is 4: MB_YESNO | MB_ICONWARNING returns the test's answer, while MB_OK |
        // MB_ICONERROR, which is 0x10, returns IDOK.
        return flags & MB_YESNO ? answer : IDOK;
    };
}

void WizardTest::TearDown() {
    // The window goes first, while the settings and the recorder still exist.
    frame.reset();
    ReleaseInstallSettings();
    Application.OnMessageBox = nullptr;
    Application.Terminated = false;
    // Terminate posted a quit message that nothing here reads.
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    DeleteFileW(Wide(licensePath).c_str());
}

void WizardTest::CreateFrame(const char* license) {
    if (license)
        WriteFile(licensePath, license);
    frame = std::make_unique<TFrameMain>();
    SourceFolder = temp.Path();
}

void Click(const TWinControl& control) {
    if (IsWindowEnabled(control.Handle()))
        SendMessageW(control.Handle(), BM_CLICK, 0, 0);
}

std::vector<std::string> StaticTexts(HWND page) {
    std::vector<std::string> texts;
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[32] = {};
        GetClassNameW(child, name, std::size(name));
        if (lstrcmpiW(name, L"Static") != 0)
            continue;
        wchar_t text[256] = {};
        GetWindowTextW(child, text, std::size(text));
        texts.push_back(Narrow(text));
    }
    return texts;
}
