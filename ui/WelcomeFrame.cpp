#include "WelcomeFrame.h"

#include "InstallAccessories.h"
#include "InstallDatas.h"
#include "PageStyle.h"

TFrameWelcome::TFrameWelcome(TWinContainer* Parent)
    : TWizardPage(Parent), Label1(this, 170, 20, "Welcome to ", TitleFont()),
      Label3(this, 226, 132, "This wizard helps You to install  ", BodyFont(20)),
      Label8(this, 226, 164, "", BodyFont(20)), Label4(this, 226, 193, "onto Your computer..", BodyFont(20)),
      Label5(this, 226, 254, "To continue click Next, to close this wizard ", BodyFont(17)),
      Label6(this, 224, 274, "click cancel!", BodyFont(17)), CheckBox1(this, 226, 331, 23, 21, CheckBoxColor),
      Label7(this, 254, 331, "Setting your browser's startpage to ", BodyFont(17)),
      Label2(this, 254, 355, "", LinkFont()) {
    CheckBox1.SetChecked(SetStartPage);
    Label8.SetCaption(ProductName);
    Label1.SetCaption(Label1.Text() + ProductName + " setup!");
    Label2.SetCaption(HomePage);
    ShowBackground();
    AddPageButtons("< Back", "Next >", false, true);
    CheckBox1.OnClick = [this] { CheckBox1Click(); };
    Label2.OnClick = [this] { Label2Click(); };
}

void TFrameWelcome::CheckBox1Click() {
    SetStartPage = CheckBox1.Checked();
}

void TFrameWelcome::Label2Click() {
    ShellOpen("http:\\\\" + Label2.Text());
}
