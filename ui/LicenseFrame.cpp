#include "LicenseFrame.h"

#include "InstallDatas.h"
#include "LicenseText.h"
#include "PageStyle.h"
#include "TextFiles.h"

TFrameLicense::TFrameLicense(TWinContainer* Parent)
    : TWizardPage(Parent), Label1(this, 170, 20, "End user license agreement", TitleFont()),
      Memo(this, 164, 86, 469, 339, MainFont()),
      Button1(this, 390, 445, 103, 20, "I accept", ControlFont(true)),
      Button2(this, 500, 445, 120, 20, "I don`t accept", ControlFont()) {
    // The file is read before the memo is touched: a missing license leaves no page behind.
    const std::string text = LicenseMemoText(ReadSetupFile(LicenseFile));
    Memo.SetText(text);
    ShowBackground();
    LicensePageRow = AddPageButtons("< Back", "Next >", true, false);
    Button1.OnClick = [this] { Button1Click(); };
    Button2.OnClick = [this] { Button2Click(); };
}

void TFrameLicense::Button1Click() {
    SetPageButtons(LicensePageRow, "< Back", "Next >", true, true);
}

void TFrameLicense::Button2Click() {
    SetPageButtons(LicensePageRow, "< Back", "Next >", true, false);
}
