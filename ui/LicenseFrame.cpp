#include "LicenseFrame.h"

#include "InstallDatas.h"
#include "LicenseText.h"
#include "PageStyle.h"
#include "TextFiles.h"

#include <stdexcept>

namespace {

// The license's lines as text: in the system code page, or UTF-8 after a byte-order mark.
std::string LicenseText() {
    const std::string lines = LicenseMemoText(ReadSetupFile(LicenseFile));
    try {
        return DecodeTextFile(lines);
    } catch (const std::exception&) {
        throw std::runtime_error(
            "The license \"" + LicenseFile +
            "\" cannot be shown: it is neither text in this system's code page nor UTF-8 "
            "text that begins with a byte-order mark.");
    }
}

} // namespace

TFrameLicense::TFrameLicense(TWinContainer* Parent)
    : TWizardPage(Parent), Label1(this, 170, 20, "End user license agreement", TitleFont()),
      Memo(this, 164, 86, 469, 339, MainFont()),
      Button1(this, 390, 445, 103, 20, "I accept", ControlFont(true)),
      Button2(this, 500, 445, 120, 20, "I don`t accept", ControlFont()) {
    // The file is read before the memo is touched: a missing license leaves no page behind.
    Memo.SetText(LicenseText());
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
