/*
 * Lays out a modal folder picker whose buttons only set ModalResult; the chosen folder stays in
 * ShellTreeView1, where the caller reads it after ShowModal returns IDOK, while the dialog object
 * still exists.
 */
#include "BrowseDirectoryDialog.h"

namespace {

TFont DialogFont() {
    return {"MS Sans Serif", 11};
}

} // namespace

TBrowseDirDialog::TBrowseDirDialog(HWND Owner)
    : TForm("BrowseDirDialog", DialogFont(), TFormKind::Dialog, Owner),
      ShellTreeView1(this, 8, 8, 225, 193, DialogFont()), OK(this, 16, 208, 99, 17, "OK", DialogFont()),
      Cancel(this, 128, 208, 99, 17, "Cancel", DialogFont()) {
    SetClientSize(239, 228);
    SetScreenPosition(261, 143);
    OK.OnClick = [this] { OKClick(); };
    Cancel.OnClick = [this] { CancelClick(); };
}

void TBrowseDirDialog::OKClick() {
    ModalResult = IDOK;
}

void TBrowseDirDialog::CancelClick() {
    ModalResult = IDCANCEL;
}
