#include "CompleteFrame.h"

#include "InstallDatas.h"

TFrameComplete::TFrameComplete(TWinContainer* Parent) : TWizardPage(Parent) {
    ShowBackground();
    AddPageButtons("< Back", "Finish", false, true);
}
