#include "DestinationFrame.h"

#include "InstallDatas.h"

TFrameDestination::TFrameDestination(TWinContainer* Parent) : TWizardPage(Parent) {
    ShowBackground();
    AddPageButtons("< Back", "Next >", true, true);
}
