/*
 * Stores the module's temporary drawing as a book on a personal shelf, a public shelf or both.
 * Opening the dialog fills two category trees and settles which shelves the user may use; the
 * lists of placed categories later turn a selected tree item back into its category id. OnOK
 * checks the input, fixes the file path, collects the reference copies, tests the name for a clash
 * and only then writes the books. Whether a tree is enabled doubles as state: a disabled one
 * yields no category.
 */
#include "collab/book_shelf_dlg.h"

#include <strings.h>

#include <filesystem>
#include <set>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "collab/reference_files.h"
#include "dbops/bookshelf/books.h"
#include "dbops/bookshelf/categories.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/settings/registry.h"
#include "dbops/sql/conn.h"
#include "dbops/text/trims.h"
#include "dbops/users/login.h"
#include "query/rights.h"
#include "shell/login_values.h"
#include "shell/module.h"
#include "ui/controls.h"
#include "ui/message_box.h"

namespace folio {

namespace {

constexpr const char* kPersonalRoot = "您的个人图档";
constexpr const char* kPublicRoot = "公共目录";
constexpr const char* kDbFailed = "操作数据库失败！";
// Index of the shelf picture in m_images; it must match the order in which shelfIcon numbers them.
constexpr int kRootImage = 2;

// The shelf icons: closed folder, open folder, shelf, book.
QIcon shelfIcon(int which) {
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    const QColor fills[] = {QColor(0xF0, 0xC0, 0x40), QColor(0xFF, 0xE0, 0x80), QColor(0x80, 0x50, 0x30),
                            QColor(0x40, 0x70, 0xC0)};
    p.setBrush(fills[which]);
    if (which == 2) {
        p.drawRect(1, 2, 11, 9);
        p.drawLine(1, 6, 12, 6);
    } else {
        p.drawRect(1, 3, 11, 9);
        if (which == 1) p.drawLine(1, 6, 12, 6);
    }
    return QIcon(pm);
}

bool endsWithDrawingExt(const std::string& name) {
    const std::string ending = std::string(".") + dbops::kDrawingExt;
    return name.size() >= ending.size() &&
           strcasecmp(name.c_str() + name.size() - ending.size(), ending.c_str()) == 0;
}

}  // namespace

std::string BookFileName(const std::string& typed) {
    const std::string name = dbops::TrimWhiteSpace(typed);
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) return {};
    // " plan " becomes "plan.dxf" and "plan.DXF" stays as typed, while "a/plan" has already given
    // "".
    return endsWithDrawingExt(name) ? name : name + "." + dbops::kDrawingExt;
}

ui::HTREEITEM FindTreeItemByData(const ui::TreeCtrl& tree, ui::HTREEITEM parent, std::intptr_t data) {
    for (ui::HTREEITEM child = tree.GetChildItem(parent); child; child = tree.GetNextSiblingItem(child)) {
        // Descending first lets a match deep in a branch win over the branch's own item. The item
        // first passed as parent is not compared.
        if (tree.ItemHasChildren(child))
            if (ui::HTREEITEM found = FindTreeItemByData(tree, child, data)) return found;
        if (tree.GetItemData(child) == data) return child;
    }
    return nullptr;
}

std::vector<ShelfCategoryItem> PlaceCategories(ui::TreeCtrl& tree, ui::HTREEITEM root,
                                               std::vector<CategoryItem> categories) {
    std::vector<ShelfCategoryItem> placed;
    // A category that moves into a freed position waits for the next pass.
    bool placedInPass = false;
    size_t index = 0;
    // Top-level categories 1, 2 and 3 go in as 1, 3, 2: placing 1 moves 2 into its slot, the index
    // steps on to 3, and 2 follows in the second pass. New items go last among their siblings, so
    // this is also the order shown.
    while (!categories.empty()) {
        const CategoryItem& c = categories[index];
        ui::HTREEITEM parent = c.pid == 0 ? root : FindTreeItemByData(tree, root, c.pid);
        if (parent) {
            ui::HTREEITEM item = tree.InsertItem(c.category, 0, 1, parent, ui::TVI_LAST);
            tree.SetItemData(item, c.cid);
            placed.push_back({c.cid, item, c.category});
            // c refers into this vector, so nothing may use it after the erase.
            categories.erase(categories.begin() + static_cast<std::ptrdiff_t>(index));
            placedInPass = true;
        }
        ++index;
        if (index >= categories.size()) {
            // A whole pass without a placement means the remaining parents are not in the tree,
            // and another pass would change nothing. A pass is repeated only after the list got
            // shorter, so the loop ends.
            if (!placedInPass) break;
            placedInPass = false;
            index = 0;
        }
    }
    return placed;
}

CSelBookShelfDlg::CSelBookShelfDlg(ui::Wnd* parent) : Dialog("CSelBookShelfDlg", "选择书架目录", parent) {}

void CSelBookShelfDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel("书籍命名"));
    nameRow->addWidget(Add<ui::Edit>(IDC_NAME).widget(), 1);
    lay->addLayout(nameRow, 0, 0, 1, 2);
    lay->addWidget(Add<ui::Button>(IDC_PERSONAL_CHECK, "个人目录", ui::BS_AUTOCHECKBOX).widget(), 1, 0);
    lay->addWidget(Add<ui::Button>(IDC_PUBLIC_CHECK, "公共目录", ui::BS_AUTOCHECKBOX).widget(), 1, 1);
    const unsigned style = ui::TVS_HASLINES | ui::TVS_HASBUTTONS | ui::TVS_LINESATROOT | ui::TVS_SHOWSELALWAYS;
    m_treePersonal = &Add<ui::TreeCtrl>(IDC_PERSONAL_TREE, style);
    m_treePublic = &Add<ui::TreeCtrl>(IDC_PUBLIC_TREE, style);
    lay->addWidget(m_treePersonal->widget(), 2, 0);
    lay->addWidget(m_treePublic->widget(), 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    lay->addLayout(buttons, 3, 0, 1, 2);
    widget()->resize(560, 420);
    OnCommand(IDC_PERSONAL_CHECK, [this] { OnPersonalCheck(); });
    OnCommand(IDC_PUBLIC_CHECK, [this] { OnPublicCheck(); });
    // The order counts: 0 and 1 serve a category, plain and selected, and 2 the roots. The list
    // must be full before OnInitDialog fills the trees.
    for (int i = 0; i < 4; ++i) m_images.Add(shelfIcon(i));
}

void CSelBookShelfDlg::tell(const std::string& text, const char* caption) {
    ui::MessageBox(this, text, caption, ui::MB_OK);
}

void CSelBookShelfDlg::FillShelfTree(int userId, int type, std::vector<ShelfCategoryItem>& placed) {
    ui::TreeCtrl& tree = type == kPublicShelf ? *m_treePublic : *m_treePersonal;
    tree.SetImageList(&m_images);
    tree.DeleteAllItems();
    // The root goes in before the query, so a failed read leaves a tree with its root and nothing
    // placed, which OnInitDialog then switches off.
    ui::HTREEITEM root =
        tree.InsertItem(type == kPublicShelf ? kPublicRoot : kPersonalRoot, kRootImage, kRootImage);
    std::vector<dbops::ShelfCategory> rows;
    dbops::Conn c = dbops::Conn::PerCall();
    // The public shelf is asked for with -1 in place of an owner; the user's id goes along in both
    // cases.
    if (dbops::GetCategory(c, type == kPublicShelf ? -1 : userId, type, rows, userId) < 0) {
        tell("操作数据库失败", "错误");
        return;
    }
    std::vector<CategoryItem> categories;
    for (const auto& r : rows) categories.push_back({r.cid, r.category, r.pid});
    // Adds to placed without clearing it, so the caller must pass an empty list.
    for (auto& p : PlaceCategories(tree, root, std::move(categories))) placed.push_back(std::move(p));
    tree.Expand(root, ui::TVE_EXPAND);
    for (const auto& p : placed) tree.Expand(p.hItem, ui::TVE_EXPAND);
}

bool CSelBookShelfDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    const int user = ReadUID();
    FillShelfTree(user, kPublicShelf, m_publicCats);
    FillShelfTree(user, kPersonalShelf, m_personalCats);
    auto& publicBox = *Item<ui::Button>(IDC_PUBLIC_CHECK);
    auto& personalBox = *Item<ui::Button>(IDC_PERSONAL_CHECK);
    // Rights are settled first, and an empty shelf overrides them further down. A user without the
    // public right but with personal categories ends with the personal box ticked and the public
    // box and tree disabled.
    if (IsSysManager(user)) {
        publicBox.SetCheck(1);
    } else if (checkPermission(user, kPublicRight, -1, -1, 0) > 0) {
        publicBox.SetCheck(1);
        personalBox.SetCheck(1);
        publicBox.EnableWindow(true);
        m_treePublic->EnableWindow(true);
    } else {
        publicBox.EnableWindow(false);
        m_treePublic->EnableWindow(false);
    }
    // Ticked for everyone, the system manager included, until the test for an empty shelf.
    personalBox.SetCheck(1);
    if (m_personalCats.empty()) {
        personalBox.SetCheck(0);
        m_treePersonal->EnableWindow(false);
    }
    if (m_publicCats.empty()) {
        publicBox.SetCheck(0);
        m_treePublic->EnableWindow(false);
    }
    return true;
}

void CSelBookShelfDlg::OnPersonalCheck() {
    // GetSelectedCategoryIds skips a disabled tree, so clearing the box also takes the selection
    // out of its result.
    m_treePersonal->EnableWindow(Item<ui::Button>(IDC_PERSONAL_CHECK)->GetCheck() != 0);
}

void CSelBookShelfDlg::OnPublicCheck() {
    m_treePublic->EnableWindow(Item<ui::Button>(IDC_PUBLIC_CHECK)->GetCheck() != 0);
}

void CSelBookShelfDlg::GetSelectedCategoryIds(int& publicId, int& personalId) const {
    publicId = -1;
    personalId = -1;
    // The root is in neither list, so selecting it leaves the id at -1, as does a disabled tree.
    auto idOf = [](const ui::TreeCtrl& tree, const std::vector<ShelfCategoryItem>& cats, int& id) {
        if (!tree.IsWindowEnabled()) return;
        const ui::HTREEITEM selected = tree.GetSelectedItem();
        for (const auto& c : cats)
            if (c.hItem == selected) {
                id = c.cid;
                return;
            }
    };
    idOf(*m_treePublic, m_publicCats, publicId);
    idOf(*m_treePersonal, m_personalCats, personalId);
}

// A check that fails returns with the dialog still open, so the user can correct the entry and
// confirm again.
void CSelBookShelfDlg::OnOK() {
    const int user = ReadUID();
    const std::string typed = dbops::TrimWhiteSpace(GetDlgItemText(IDC_NAME));
    if (typed.empty()) {
        tell("请指定文件名！");
        return;
    }
    auto& publicBox = *Item<ui::Button>(IDC_PUBLIC_CHECK);
    const bool personal = Item<ui::Button>(IDC_PERSONAL_CHECK)->GetCheck() != 0;
    // An enabled public box stands for access to the public shelf; when it is disabled, its tick
    // is ignored.
    const bool publicOpen = publicBox.IsWindowEnabled();
    const bool toPublic = publicOpen && publicBox.GetCheck() != 0;
    if (!publicOpen && !personal) {
        tell("请选择个人目录！");
        return;
    }
    if (publicOpen && !personal && !toPublic) {
        tell("请选择一个目录！");
        return;
    }
    auto selectedText = [](const ui::TreeCtrl& tree) {
        const ui::HTREEITEM h = tree.GetSelectedItem();
        return h ? dbops::TrimWhiteSpace(tree.GetItemText(h)) : std::string();
    };
    if (personal) {
        const std::string t = selectedText(*m_treePersonal);
        if (t.empty() || t == kPersonalRoot) {
            tell("请选择您的个人图档下的一个目录！");
            return;
        }
    }
    if (toPublic) {
        const std::string t = selectedText(*m_treePublic);
        if (t.empty() || t == kPublicRoot) {
            tell("请选择公共目录下的一个目录！");
            return;
        }
    }
    int publicId = -1, personalId = -1;
    GetSelectedCategoryIds(publicId, personalId);
    // The name is joined to the temporary folder: a folder part would leave it.
    const std::string name = BookFileName(typed);
    if (name.empty()) {
        tell("书籍名称不能含有路径！");
        return;
    }
    std::string temp;
    GetZTempPath(260, temp);
    if (temp.empty()) {
        tell(kDbFailed);
        return;
    }
    // temp is joined as it stands, so it must end in a separator.
    m_strFilePath = temp + name;
    // The copies are named for the id the first book will get; they are made
    // (and a reference without its folder named) before anything is written.
    std::vector<std::string> xrefs;
    cad::Database* db = State().moduleTempDb.get();
    if (!db || !CollectXrefPaths(*db, xrefs, m_strFilePath, GetTableNewId("ID", "Books"))) {
        tell(kDbFailed);
        return;
    }
    dbops::Conn c = dbops::Conn::PerCall();
    // An unticked shelf is passed as -1, whatever is selected in its tree. A connection that is
    // not ok gives 0, which ends in the failure message below. 1 is a clash on the public shelf, 2
    // on the personal one, and 3 lets the book through.
    const int had =
        c.ok() ? dbops::hadBookName(c, name, toPublic ? publicId : -1, personal ? personalId : -1, user) : 0;
    if (had == 1 || had == 2) {
        tell(had == 1 ? "公共目录上同类书架中已存在此图档名称，请重新命名！"
                      : "您的个人目录上的同类书架中已存在此图档名称，请重新命名！");
        return;
    }
    if (had != 3) {
        tell(kDbFailed);
        return;
    }
    // Both shelves' books, bytes and reference rows stand or fall together.
    std::vector<int> cids;
    // One entry for each chosen shelf, personal first; the checks above leave at least one.
    if (personal) cids.push_back(personalId);
    if (toPublic) cids.push_back(publicId);
    if (dbops::AddBookToShelves(c, user, name, cids, m_strFilePath, XrefCopyPaths(xrefs)).empty()) {
        tell(kDbFailed);
        return;
    }
    tell("所选图形已成功加入到电子书架！");
    if (auto* ed = cad::Editor::current()) ed->print("\n操作成功完成\n");
    EndDialog(ui::IDOK);
}

void CSelBookShelfDlg::OnCancel() {
    // Gives up the drawing OnOK works from; with it gone, OnOK would end in the failure message.
    State().moduleTempDb.reset();
    if (auto* ed = cad::Editor::current()) ed->print("\n操作取消\n");
    EndDialog(ui::IDCANCEL);
}

}  // namespace folio
