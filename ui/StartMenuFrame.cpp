#include "StartMenuFrame.h"

#include "InstallDatas.h"

TFrameStartMenu::TFrameStartMenu(TWinContainer* Parent) : TWizardPage(Parent) {
    ShowBackground();
    AddPageButtons("< Back", "Next >", true, true);
}
