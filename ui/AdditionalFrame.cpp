/*
 * Lets the user pick optional tasks and keeps the choices in the shared variables
 * CreateDesktopIcon, AssociateExtension and PlayMusic. The constructor loads the checkboxes from
 * them, and each click handler writes its box's state straight back, so there is no separate step
 * that saves the page.
 */
#include "AdditionalFrame.h"

#include "InstallDatas.h"
#include "PageStyle.h"

TFrameAdditional::TFrameAdditional(TWinContainer* Parent)
    : TWizardPage(Parent), Label2(this, 170, 16, "Additional tasks", TitleFont()),
      Label1(this, 234, 102, "Which additional tasks should be performed?", BodyFont(17)),
      Label3(this, 234, 174, "Select the additional tasks you would like setup", BodyFont(17)),
      Label4(this, 234, 206, "to perform, while installing ", BodyFont(17)),
      Label5(this, 234, 238, "then click Next.", BodyFont(17)),
      CheckBox1(this, 233, 309, 21, 21, CheckBoxColor),
      Label6(this, 266, 310, "Create a desktop icon", BodyFont(17)),
      CheckBox2(this, 233, 374, 21, 20, CheckBoxColor), Label7(this, 266, 374, "Associate ", BodyFont(17)),
      CheckBox3(this, 233, 342, 21, 20, CheckBoxColor),
      Label8(this, 266, 342, "Celebrate the installation with music", BodyFont(17)) {
    CheckBox1.SetChecked(CreateDesktopIcon);
    CheckBox2.SetChecked(AssociateExtension);
    CheckBox3.SetChecked(PlayMusic);
    // The box is hidden with its label but was loaded above, so AssociateExtension keeps the value
    // it came with.
    CheckBox2.Hide();
    Label7.Hide();
    Label4.SetCaption(Label4.Text() + ProductName + ",");
    ShowBackground();
    AddPageButtons("< Back", "Next >", true, true);
    // Attached after the SetChecked calls, so loading the boxes cannot run these handlers.
    CheckBox1.OnClick = [this] { CheckBox1Click(); };
    CheckBox2.OnClick = [this] { CheckBox2Click(); };
    CheckBox3.OnClick = [this] { CheckBox3Click(); };
}

void TFrameAdditional::CheckBox1Click() {
    CreateDesktopIcon = CheckBox1.Checked();
}

void TFrameAdditional::CheckBox2Click() {
    AssociateExtension = CheckBox2.Checked();
}

void TFrameAdditional::CheckBox3Click() {
    PlayMusic = CheckBox3.Checked();
}
