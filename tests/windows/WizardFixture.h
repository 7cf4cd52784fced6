#pragma once

#include "InstallAccessories.h"
#include "MainFrame.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

struct ShownMessage {
    std::string text;
    std::string caption;
    UINT flags;
};

// The main window, never shown, with message boxes recorded instead of shown. Like setup, it reads
// license.txt beside its own program; the archives of a run are those of the temporary folder.
class WizardTest : public testing::Test {
  protected:
    TempFolder temp;
    std::vector<ShownMessage> messages;
    // What the user answers to a Yes/No question.
    int answer = IDNO;
    std::unique_ptr<TFrameMain> frame;
    const std::string licensePath = GetOwnProgramFolder() + "license.txt";

    void SetUp() override;
    void TearDown() override;

    // Makes the window; by default with a license file of the given text.
    void CreateFrame(const char* license = "Quorvel license\r\n");
};

// A click as the mouse gives it; a disabled button takes none.
void Click(const TWinControl& control);

// The texts of the static windows of a page, in creation order, as any other program reads them.
std::vector<std::string> StaticTexts(HWND page);
