/*
 * Builds the wizard's closing page, completing its heading with ProductName at run time, and
 * disables Back, so that the only way on from here is Finish.
 */
#include "CompleteFrame.h"

#include "InstallDatas.h"
#include "PageStyle.h"

TFrameComplete::TFrameComplete(TWinContainer* Parent)
    : TWizardPage(Parent), Label1(this, 170, 20, "Installation Completed", TitleFont()),
      Label3(this, 226, 132, "Completing the ", BodyFont(20)),
      Label4(this, 226, 156, "Installation Wizard", BodyFont(20)),
      Label5(this, 226, 214, "Click the Finish button to exit the Installation Wizard.", BodyFont(17)) {
    Label3.SetCaption(Label3.Text() + ProductName);
    ShowBackground();
    AddPageButtons("< Back", "Finish", false, true);
}
