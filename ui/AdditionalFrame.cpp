#include "AdditionalFrame.h"

#include "InstallDatas.h"

TFrameAdditional::TFrameAdditional(TWinContainer* Parent) : TWizardPage(Parent) {
    ShowBackground();
    AddPageButtons("< Back", "Next >", true, true);
}
