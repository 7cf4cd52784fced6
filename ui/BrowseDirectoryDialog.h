#pragma once

#include "Button.h"
#include "Form.h"
#include "ShellTreeView.h"

// The folder picker: the shell's folders as a tree, OK and Cancel. Enter and Esc do not close it.
class TBrowseDirDialog : public TForm {
  public:
    explicit TBrowseDirDialog(HWND Owner);

    TShellTreeView ShellTreeView1;
    TButton OK;
    TButton Cancel;

    void OKClick();
    void CancelClick();
};
