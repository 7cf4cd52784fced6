#include "StartMenuFrame.h"

#include "InstallDatas.h"
#include "PageStyle.h"
#include "resource.h"

#include <stdexcept>

TFrameStartMenu::TFrameStartMenu(TWinContainer* Parent)
    : TWizardPage(Parent), Label2(this, 170, 20, "Select Start Menu Folder", TitleFont()),
      Label1(this, 234, 98, "Where should Setup place the program's shortcuts?", BodyFont(17)),
      Image2(this, 231, 155, 42, 41),
      Label3(this, 284, 155, "Setup will create the programs's shortcuts", BodyFont(17)),
      Label5(this, 284, 179, "in the following Start Menu folder.", BodyFont(17)),
      Label6(this, 230, 240, "To continue, click Next. ", BodyFont(17)),
      Label4(this, 230, 264, " If you would like to select a different folder,", BodyFont(17)),
      Label7(this, 230, 288, "click Browse. ", BodyFont(17)), Edit1(this, 227, 358, 326, 24, ControlFont()) {
    Image2.SetPicture(TPicture(LoadBitmapResource(IDR_STARTMENU)));
    Image2.SetTransparent(true);
    Edit1.SetText(StartMenuFolder);
    ShowBackground();
    AddPageButtons("< Back", "Next >", true, true);
    Edit1.OnChange = [this] { Edit1Change(); };
}

void TFrameStartMenu::Edit1Change() {
    StartMenuFolder = Edit1.Text();
}

bool TFrameStartMenu::CheckBeforeNext() {
    const std::string problem = StartMenuGroupProblem(StartMenuFolder);
    if (!problem.empty())
        throw std::runtime_error(problem);
    return true;
}
