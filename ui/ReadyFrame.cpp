#include "ReadyFrame.h"

#include "InstallDatas.h"
#include "PageStyle.h"

TFrameReady::TFrameReady(TWinContainer* Parent)
    : TWizardPage(Parent), Label1(this, 170, 20, "Ready to Install ", TitleFont()),
      Label3(this, 226, 132, "The Installation Wizard is ready to ", BodyFont(20)),
      Label4(this, 226, 156, "begin the Installation", BodyFont(20)),
      Label5(this, 226, 214, "Click Install to begin the Installation.", BodyFont(17)),
      Label6(this, 224, 274, "If you want to review or change any of your ", BodyFont(17)),
      Label2(this, 224, 298, "installation settings, click back.", BodyFont(17)),
      Label7(this, 222, 347, "Click exit to quit the Intallation Wizard.", BodyFont(17)) {
    Label1.SetCaption(Label1.Text() + ProductName);
    ShowBackground();
    AddPageButtons("< Back", "Install", true, true);
}
