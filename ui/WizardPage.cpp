#include "WizardPage.h"

#include "InstallDatas.h"

TWizardPage::TWizardPage(TWinContainer* Parent) : TFrame(Parent), Image1(this, 0, 0, 640, 480) {
    SetSize(640, 480);
    Image1.SetStretch(true);
}

void TWizardPage::ShowBackground() {
    if (PageBackground)
        Image1.SetPicture(*PageBackground);
}
