/*
 * Lets the user type or browse for the program folder and checks it before the wizard moves on.
 * The text field and the shared ProgramFolder are kept in step by Edit1Change, and CheckBeforeNext
 * works from ProgramFolder, not from the field.
 */
#include "DestinationFrame.h"

#include "Application.h"
#include "BrowseDirectoryDialog.h"
#include "InstallDatas.h"
#include "PageStyle.h"
#include "resource.h"

TFrameDestination::TFrameDestination(TWinContainer* Parent)
    : TWizardPage(Parent), Image2(this, 227, 122, 21, 21),
      Label2(this, 170, 20, "Select destination folder", TitleFont()),
      Label1(this, 258, 122, "Setup will install ", BodyFont(17)),
      Label5(this, 258, 144, "into the following folder.", BodyFont(17)),
      Label3(this, 227, 202, "To continue, click Next.", BodyFont(17)),
      Label6(this, 224, 226, " If you would like to select a different folder,", BodyFont(17)),
      Label7(this, 228, 250, "click Browse.", BodyFont(17)), Edit1(this, 227, 310, 326, 24, ControlFont()),
      Button1(this, 464, 344, 90, 21, "Browse...", ControlFont()),
      Label4(this, 227, 402, "At least 2 MB of free disc space is required.", BodyFont(17)) {
    Image2.SetPicture(TPicture(LoadBitmapResource(IDR_FOLDER)));
    Image2.SetTransparent(true);
    Edit1.SetText(ProgramFolder);
    Label1.SetCaption(Label1.Text() + ProductName);
    ShowBackground();
    AddPageButtons("< Back", "Next >", true, true);
    Edit1.OnChange = [this] { Edit1Change(); };
    Button1.OnClick = [this] { Button1Click(); };
}

void TFrameDestination::Edit1Change() {
    ProgramFolder = Edit1.Text();
}

bool TFrameDestination::CheckBeforeNext() {
    // The checks below use the folder that CheckedDestination returns, not the typed text.
    const std::string folder = CheckedDestination(ProgramFolder);
    if (!NeedsConsentForOtherFiles(folder))
        return true;
    // No is the default button, so pressing Enter at once does not consent. Any answer other than
    // Yes keeps the user on this page.
    if (Application.MessageBox(OtherFilesQuestion(folder), Application.Title,
                               MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return false;
    // Stores the folder itself, not a yes or no, so the consent is tied to the folder it was given
    // for.
    FolderWithOtherFilesAccepted = folder;
    return true;
}

void TFrameDestination::Button1Click() {
    // The page is a child window, so its top-level window is looked up to own the dialog.
    TBrowseDirDialog picker(GetAncestor(Handle(), GA_ROOT));
    if (picker.ShowModal() == IDOK)
        Edit1.SetText(picker.ShellTreeView1.SelectedPath());
}
