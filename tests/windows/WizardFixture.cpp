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
        return flags & MB_YESNO ? answer : IDOK;
    };
}

void WizardTest::TearDown() {
    frame.reset();
    ReleaseInstallSettings();
    Application.OnMessageBox = nullptr;
    Application.Terminated = false;
    // Terminate posted a quit message that nothing here reads.
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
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
        SendMessageA(control.Handle(), BM_CLICK, 0, 0);
}

std::vector<std::string> StaticTexts(HWND page) {
    std::vector<std::string> texts;
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[32] = {};
        GetClassNameA(child, name, sizeof name);
        if (lstrcmpiA(name, "Static") != 0)
            continue;
        char text[256] = {};
        GetWindowTextA(child, text, sizeof text);
        texts.push_back(text);
    }
    return texts;
}
