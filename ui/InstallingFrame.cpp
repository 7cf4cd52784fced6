#include "InstallingFrame.h"

#include "InstallDatas.h"

TFrameInstalling::TFrameInstalling(TWinContainer* Parent) : TWizardPage(Parent) {
    ShowBackground();
    AddPageButtons("< Back", "Install", false, true);
}
