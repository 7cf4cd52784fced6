#pragma once

#include "Font.h"
#include "WinControl.h"

#include <commctrl.h>
#include <memory>
#include <shlobj.h>
#include <string>
#include <vector>

// The shell's folders as a tree rooted at the Desktop, with the shell's icons. A folder's children are
// read from the shell when it is first expanded; files are not shown.
class TShellTreeView : public TWinControl {
  public:
    TShellTreeView(TWinContainer* Parent, int Left, int Top, int Width, int Height, const TFont& Font);
    ~TShellTreeView() override;

    // The file-system path of the selected folder; empty when nothing, or a folder that is not in the
    // file system (such as My Computer), is selected.
    std::string SelectedPath() const;

    // Expands the tree down to a folder and selects it; false when the tree does not hold it.
    bool SelectPath(const std::string& path);
    bool SelectSpecialFolder(int csidl);

    // What each item of the tree refers to.
    struct Node;

  protected:
    bool Notify(const NMHDR& header, LRESULT& result) override;

  private:
    HTREEITEM AddItem(HTREEITEM parent, std::unique_ptr<Node> node, const std::string& name,
                      bool hasChildren);
    void Enumerate(HTREEITEM item);
    bool Select(PCIDLIST_ABSOLUTE folder);
    Node& NodeOf(HTREEITEM item) const;

    std::vector<std::unique_ptr<Node>> nodes_;
    HTREEITEM root_ = nullptr;
};
