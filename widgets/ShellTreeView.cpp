#include "ShellTreeView.h"

#include "KernelHandle.h"

#include "Dpi.h"
#include "Text.h"

#include <shellapi.h>
#include <shlwapi.h>
#include <stdexcept>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace {

using Pidl = UniqueHandle<NullHandleTraits<PIDLIST_ABSOLUTE, ILFree>>;

int IconOf(PCIDLIST_ABSOLUTE pidl, UINT extra) {
    SHFILEINFOW info{};
    SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &info, sizeof info,
                   SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra);
    return info.iIcon;
}

std::string DisplayName(IShellFolder* parent, PCUITEMID_CHILD child) {
    STRRET name{};
    wchar_t* text = nullptr;
    if (FAILED(parent->GetDisplayNameOf(child, SHGDN_INFOLDER, &name)) ||
        FAILED(StrRetToStrW(&name, child, &text)))
        return {};
    const UniqueTaskMemory held(text);
    return Narrow(text);
}

} // namespace

struct TShellTreeView::Node {
    Pidl Absolute;
    // Bound when the folder is first expanded.
    ComPtr<IShellFolder> Folder;
    bool Enumerated = false;
};

namespace {

// The shell's own order of two children of a folder.
int CALLBACK CompareInFolder(LPARAM first, LPARAM second, LPARAM folder) {
    using Node = TShellTreeView::Node;
    const HRESULT order = reinterpret_cast<IShellFolder*>(folder)->CompareIDs(
        0, ILFindLastID(reinterpret_cast<Node*>(first)->Absolute.get()),
        ILFindLastID(reinterpret_cast<Node*>(second)->Absolute.get()));
    return static_cast<short>(HRESULT_CODE(order));
}

} // namespace

TShellTreeView::TShellTreeView(TWinContainer* Parent, int Left, int Top, int Width, int Height,
                               const TFont& Font)
    : TWinControl(Parent) {
    SetBounds(Left, Top, Width, Height);
    CreateHandle(WC_TREEVIEWW,
                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_SHOWSELALWAYS,
                 WS_EX_CLIENTEDGE);
    SetFont(Font);
    SendMessageW(Handle(), TVM_SETINDENT, Scale(19), 0);
    SHFILEINFOW info{};
    // The shell's own image list, shared by every program: never destroyed here.
    auto images = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    TreeView_SetImageList(Handle(), images, TVSIL_NORMAL);

    auto desktop = std::make_unique<Node>();
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &pidl)) ||
        FAILED(SHGetDesktopFolder(&desktop->Folder)))
        throw std::runtime_error("Cannot read the shell's folders");
    desktop->Absolute.reset(pidl);
    SHFILEINFOW name{};
    SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &name, sizeof name, SHGFI_PIDL | SHGFI_DISPLAYNAME);
    root_ = AddItem(TVI_ROOT, std::move(desktop), Narrow(name.szDisplayName), true);
    TreeView_Expand(Handle(), root_, TVE_EXPAND);
}

TShellTreeView::~TShellTreeView() = default;

HTREEITEM TShellTreeView::AddItem(HTREEITEM parent, std::unique_ptr<Node> node, const std::string& name,
                                  bool hasChildren) {
    std::wstring text = Wide(name);
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
    insert.item.pszText = text.data();
    insert.item.iImage = IconOf(node->Absolute.get(), 0);
    insert.item.iSelectedImage = IconOf(node->Absolute.get(), SHGFI_OPENICON);
    insert.item.cChildren = hasChildren ? 1 : 0;
    insert.item.lParam = reinterpret_cast<LPARAM>(node.get());
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(Handle(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    if (!item)
        throw std::runtime_error("Cannot add a folder to the tree");
    nodes_.push_back(std::move(node));
    return item;
}

TShellTreeView::Node& TShellTreeView::NodeOf(HTREEITEM item) const {
    TVITEMW data{};
    data.mask = TVIF_PARAM;
    data.hItem = item;
    TreeView_GetItem(Handle(), &data);
    return *reinterpret_cast<Node*>(data.lParam);
}

void TShellTreeView::Enumerate(HTREEITEM item) {
    Node& node = NodeOf(item);
    if (node.Enumerated)
        return;
    node.Enumerated = true;
    ComPtr<IEnumIDList> children;
    if (node.Folder->EnumObjects(Handle(), SHCONTF_FOLDERS, &children) != S_OK)
        return;
    PITEMID_CHILD child = nullptr;
    while (children->Next(1, &child, nullptr) == S_OK) {
        Pidl owned(reinterpret_cast<PIDLIST_ABSOLUTE>(child));
        SFGAOF attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_STREAM;
        PCUITEMID_CHILD items[] = {child};
        node.Folder->GetAttributesOf(1, items, &attributes);
        // Archives such as zip files are folders to the shell but files to the user.
        if (!(attributes & SFGAO_FOLDER) || (attributes & SFGAO_STREAM))
            continue;
        auto childNode = std::make_unique<Node>();
        childNode->Absolute.reset(ILCombine(node.Absolute.get(), child));
        node.Folder->BindToObject(child, nullptr, IID_PPV_ARGS(&childNode->Folder));
        if (!childNode->Absolute || !childNode->Folder)
            continue;
        AddItem(item, std::move(childNode), DisplayName(node.Folder.Get(), child),
                attributes & SFGAO_HASSUBFOLDER);
    }
    TVSORTCB sort{item, CompareInFolder, reinterpret_cast<LPARAM>(node.Folder.Get())};
    TreeView_SortChildrenCB(Handle(), &sort, FALSE);
}

bool TShellTreeView::Notify(const NMHDR& header, LRESULT& result) {
    switch (header.code) {
    case TVN_ITEMEXPANDINGW: {
        const auto& expanding = reinterpret_cast<const NMTREEVIEWW&>(header);
        if (expanding.action & TVE_EXPAND)
            Enumerate(expanding.itemNew.hItem);
        result = FALSE;
        return true;
    }
    case NM_RCLICK: {
        TVHITTESTINFO hit{};
        GetCursorPos(&hit.pt);
        ScreenToClient(Handle(), &hit.pt);
        if (HTREEITEM item = TreeView_HitTest(Handle(), &hit))
            TreeView_SelectItem(Handle(), item);
        result = 0;
        return true;
    }
    default:
        return false;
    }
}

std::string TShellTreeView::SelectedPath() const {
    HTREEITEM item = TreeView_GetSelection(Handle());
    wchar_t path[MAX_PATH] = {};
    if (!item || !SHGetPathFromIDListW(NodeOf(item).Absolute.get(), path))
        return {};
    return Narrow(path);
}

bool TShellTreeView::Select(PCIDLIST_ABSOLUTE folder) {
    HTREEITEM item = root_;
    while (item) {
        if (ILIsEqual(NodeOf(item).Absolute.get(), folder)) {
            TreeView_SelectItem(Handle(), item);
            return true;
        }
        TreeView_Expand(Handle(), item, TVE_EXPAND);
        HTREEITEM next = TreeView_GetChild(Handle(), item);
        while (next && !ILIsParent(NodeOf(next).Absolute.get(), folder, FALSE))
            next = TreeView_GetNextSibling(Handle(), next);
        item = next;
    }
    return false;
}

bool TShellTreeView::SelectPath(const std::string& path) {
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (FAILED(SHParseDisplayName(Wide(path).c_str(), nullptr, &pidl, 0, nullptr)))
        return false;
    Pidl owned(pidl);
    return Select(pidl);
}

bool TShellTreeView::SelectSpecialFolder(int csidl) {
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &pidl)))
        return false;
    Pidl owned(pidl);
    return Select(pidl);
}
