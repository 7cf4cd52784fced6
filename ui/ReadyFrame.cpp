#include "ReadyFrame.h"

#include "InstallDatas.h"

TFrameReady::TFrameReady(TWinContainer* Parent) : TWizardPage(Parent) {
    ShowBackground();
    AddPageButtons("< Back", "Install", true, true);
}
