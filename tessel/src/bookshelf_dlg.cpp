/*
 * Copies picked entities of the open drawing into a temporary DXF file and hands that file to the
 * vault as a book. The dialog starts by taking the pick and the base point, and goes on to its
 * trees and name field once both exist. The tree handles and the pick set are kept as members
 * until OnOK, which checks name, shelves and categories, asks the vault for a name clash, and then
 * writes and stores the file. A failed check leaves the dialog open with the pick intact, so the
 * user can correct the entry and press OK again.
 */
#include "bookshelf_dlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <filesystem>

#include "app.h"
#include "cad/sds_resbuf.h"
#include "drawing_walk.h"
#include "module_icons.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"

namespace tessel {

namespace sds = cad::sds;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPublicRoot = "公共目录";
constexpr const char* kPersonalRoot = "您的个人图档";
constexpr const char* kCaption = "提示";

// An insert of an external reference: its block definition names a file.
bool isReferenceInsert(EntityName e) {
    // Group 0 is the entity type and group 2 the block name. Group 1 of the block definition holds
    // the path of an external reference, so an ordinary block has it empty. An entity or block
    // that cannot be read counts as no reference and stays in the pick.
    ResBuf l;
    if (sds::entget(e, l) != RTNORM || TextOf(l, 0) != "INSERT") return false;
    ResBuf block;
    return BlockRecord(TextOf(l, 2), block) && !TextOf(block, 1).empty();
}

}  // namespace

int ZaddCommand() {
    CSelBookShelfDlg dlg(MainWnd());
    dlg.DoModal();
    return RTNORM;
}

// The list may name a child before its parent, which is why one pass is not enough. With (cid 5,
// pid 3) before (cid 3, pid 0), the first round skips 5 and places 3, the second places 5, and the
// third places nothing and ends the loop. Since a further round needs at least one new item,
// categories that are each other's parents cannot keep it running.
void FillCategoryTree(ui::TreeCtrl& tree, ui::HTREEITEM root, const std::vector<vaultdb::CategoryItem>& categories) {
    std::vector<bool> placed(categories.size(), false);
    for (bool inserted = true; inserted;) {
        inserted = false;
        for (size_t i = 0; i < categories.size(); ++i) {
            if (placed[i]) continue;
            const vaultdb::CategoryItem& c = categories[i];
            ui::HTREEITEM parent = nullptr;
            if (c.pid == 0) {
                parent = root;
            } else {
                // The search starts below the root, so the root's own item data is never compared
                // with a pid. The first item with the matching id wins.
                for (ui::HTREEITEM h = tree.GetChildItem(root); h && !parent; h = tree.GetNextItemInOrder(h))
                    if (tree.GetItemData(h) == c.pid) parent = h;
            }
            if (!parent) continue;
            ui::HTREEITEM item = tree.InsertItem(c.category, 0, 1, parent);
            tree.SetItemData(item, c.cid);
            placed[i] = inserted = true;
        }
    }
    for (ui::HTREEITEM h = root; h; h = tree.GetNextItemInOrder(h)) tree.Expand(h, ui::TVE_EXPAND);
    tree.FitWidthToItems();
}

CSelBookShelfDlg::CSelBookShelfDlg(ui::Wnd* parent) : Dialog("CSelBookShelfDlg", "选择书架目录", parent) {}

CSelBookShelfDlg::~CSelBookShelfDlg() {
    // The set is released on every way out of the dialog, but only if a pick has put one into
    // m_picked.
    if (m_hasPick) sds::ssfree(m_picked);
}

void CSelBookShelfDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    lay->addWidget(Add<ui::Button>(IDC_SHELF_PUBLIC, "公共目录", ui::BS_AUTOCHECKBOX).widget(), 0, 0);
    lay->addWidget(Add<ui::Button>(IDC_SHELF_PERSONAL, "个人目录", ui::BS_AUTOCHECKBOX).widget(), 0, 1);
    m_public = &Add<ui::TreeCtrl>(IDC_SHELF_PUBLIC_TREE);
    m_personal = &Add<ui::TreeCtrl>(IDC_SHELF_PERSONAL_TREE);
    lay->addWidget(m_public->widget(), 1, 0);
    lay->addWidget(m_personal->widget(), 1, 1);
    auto* name = new QHBoxLayout;
    name->addWidget(new QLabel("书籍命名："));
    name->addWidget(Add<ui::Edit>(IDC_SHELF_NAME).widget(), 1);
    lay->addLayout(name, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    lay->addLayout(buttons, 3, 0, 1, 2);
    widget()->resize(520, 420);
    // Ticking a box enables its tree and unticking disables it. OnOK reads both the tick and the
    // enabled state, so the two have to change together.
    OnCommand(IDC_SHELF_PUBLIC, [this] { EnableDlgItem(IDC_SHELF_PUBLIC_TREE, IsDlgButtonChecked(IDC_SHELF_PUBLIC) == 1); });
    OnCommand(IDC_SHELF_PERSONAL,
              [this] { EnableDlgItem(IDC_SHELF_PERSONAL_TREE, IsDlgButtonChecked(IDC_SHELF_PERSONAL) == 1); });
}

// Runs before the trees are filled. On false the caller ends the dialog, and the destructor frees
// whatever was already collected.
bool CSelBookShelfDlg::pickEntities() {
    // The pick is made in the host's main window, which therefore has to accept input while this
    // dialog is open.
    if (MainWnd()) MainWnd()->EnableWindow(true);
    sds::PickSet all;
    const int picked = sds::ssget("", nullptr, nullptr, nullptr, all);
    // A cancelled pick closes the dialog without a word; a pick of nothing is told.
    if (picked == RTCAN) return false;
    // Any result other than RTNORM or RTCAN gives an empty member list and so ends in the message
    // about invalid entities below.
    const std::vector<EntityName> members = picked == RTNORM ? TakeSetMembers(all) : std::vector<EntityName>{};
    bool dropped = false;
    for (EntityName e : members) {
        if (isReferenceInsert(e)) {
            dropped = true;
            continue;
        }
        sds::PickSet grown;
        // The first successful add supplies the set that m_picked keeps, and later adds are made
        // to that same set. An entity that cannot be added is passed over.
        if (sds::ssadd(e, m_picked, grown) != RTNORM) continue;
        if (!m_hasPick) m_picked = grown;
        m_hasPick = true;
    }
    // A pick made up of external references alone also ends here, with this message instead of the
    // one about dropped references.
    if (!m_hasPick) {
        ui::MessageBox(this, "您所选择的实体无效！", kCaption, ui::MB_OK);
        return false;
    }
    if (dropped)
        ui::MessageBox(this, "\r\n 您选择的实体中包含有外部参照\r\n这些外部参照将不被发送电子书架！", kCaption, ui::MB_OK);
    // Without a base point there is nothing to store.
    return sds::getpoint(nullptr, "请选择基点:", m_base) == RTNORM;
}

bool CSelBookShelfDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    if (!pickEntities()) {
        EndDialog(ui::IDCANCEL);
        return true;
    }
    // The order of the pictures matters because tree items refer to them by index: 0 and 1 for a
    // category, 2 for the two roots.
    for (int id : {205, 206, 207, 208}) m_images.Add(ModuleIcon(id, 14));
    m_public->SetImageList(&m_images);
    m_personal->SetImageList(&m_images);
    const long uid = IdOfText(ReadUIDText());
    std::vector<vaultdb::CategoryItem> publicCategories, personalCategories;
    Vaultdb().GetCategory(-1, 1, publicCategories);
    Vaultdb().GetCategory(uid, 0, personalCategories);
    // The root handles are kept because OnOK must tell a selected root from a selected category.
    m_publicRoot = m_public->InsertItem(kPublicRoot, 2, 2);
    m_personalRoot = m_personal->InsertItem(kPersonalRoot, 2, 2);
    FillCategoryTree(*m_public, m_publicRoot, publicCategories);
    FillCategoryTree(*m_personal, m_personalRoot, personalCategories);
    // A shelf without categories starts unticked and with its tree disabled, as there is nothing
    // in it to choose.
    const bool hasPublic = !publicCategories.empty(), hasPersonal = !personalCategories.empty();
    CheckDlgButton(IDC_SHELF_PUBLIC, hasPublic ? 1 : 0);
    CheckDlgButton(IDC_SHELF_PERSONAL, hasPersonal ? 1 : 0);
    EnableDlgItem(IDC_SHELF_PUBLIC_TREE, hasPublic);
    EnableDlgItem(IDC_SHELF_PERSONAL_TREE, hasPersonal);
    ResBuf name;
    std::string drawing = sds::getvar("DWGNAME", name) == RTNORM && !name.empty() ? name.items()[0].text() : "";
    // The suggested name is the drawing's name without folder and extension: "plan.v2.dwg" gives
    // "plan.v2". If the variable cannot be read, the field starts empty and OnOK insists on a
    // name.
    SetDlgItemText(IDC_SHELF_NAME, fs::path(drawing).stem().string());
    return true;
}

void CSelBookShelfDlg::OnOK() {
    auto tell = [this](const char* text) { ui::MessageBox(this, text, kCaption, ui::MB_OK); };
    const std::string name = Trimmed(GetDlgItemText(IDC_SHELF_NAME));
    if (name.empty()) return tell("请指定文件名！");
    const std::string fileName = name + ".dxf";
    const bool publicOn = m_public->IsWindowEnabled(), personalOn = m_personal->IsWindowEnabled();
    const bool publicTicked = IsDlgButtonChecked(IDC_SHELF_PUBLIC) == 1;
    const bool personalTicked = IsDlgButtonChecked(IDC_SHELF_PERSONAL) == 1;
    // With the public tree disabled the personal shelf is the one choice left, so its box must be
    // ticked. Otherwise either box is enough, and both may be ticked to store the book on both
    // shelves.
    if (!publicOn) {
        if (!personalTicked) return tell("请选择个人目录！");
    } else if (!publicTicked && !personalTicked) {
        return tell("请选择一个目录！");
    }
    ui::HTREEITEM personal = m_personal->GetSelectedItem(), common = m_public->GetSelectedItem();
    // A root is only a heading and carries no category id, so selecting it counts as selecting
    // nothing.
    if (personalTicked && (!personal || personal == m_personalRoot)) return tell("请选择您的个人图档下的一个目录！");
    if (publicOn && publicTicked && (!common || common == m_publicRoot)) return tell("请选择公共目录下的一个目录！");
    // An id of -1 marks a shelf that is not wanted. The name check and the storing call get the
    // same pair of ids.
    const long publicId = publicOn && publicTicked && common ? static_cast<long>(m_public->GetItemData(common)) : -1;
    const long personalId =
        personalOn && personalTicked && personal ? static_cast<long>(m_personal->GetItemData(personal)) : -1;
    // Results 0, 1 and 2 stop here with the dialog still open; any other value means the book may
    // be stored.
    switch (Vaultdb().hadBookName(fileName, publicId, personalId)) {
    case 0: return tell("数据库连接失败");
    case 1: return tell("公共目录上同类书架中已存在此图档名称");
    case 2: return tell("个人目录上同类书架中已存在此图档名称");
    default: break;
    }
    std::string temp;
    Vaultdb().GetZTempPath(260, temp);
    const std::string drawing = temp + LocalTimeText("%Y-%m-%d-%H-%M-%S") + ".dxf";
    std::error_code ec;
    // An older file of this name would make -wblock ask whether to overwrite it, a question the
    // argument list below does not answer. The error code keeps a missing file from throwing.
    fs::remove(drawing, ec);
    // CMDECHO 0 keeps the prompts of the two commands out of the command line; the later setvar
    // turns the echo on again.
    sds::setvar("CMDECHO", sds::Item(sds::RTSHORT, 0));
    // The host asks nothing after the selection, so no further reply is given.
    sds::command(ResBuf{sds::Item(sds::RTSTR, "-wblock"), sds::Item(sds::RTSTR, drawing), sds::Item(sds::RTSTR, ""),
                        sds::Item(sds::RT3DPOINT, m_base), sds::Item(sds::RTPICKS, m_picked),
                        sds::Item(sds::RTSTR, "")});
    // -wblock removes the written entities from the open drawing, and oops brings them back. It
    // has to follow directly, before another command erases something else.
    sds::command(ResBuf{sds::Item(sds::RTSTR, "oops")});
    sds::setvar("CMDECHO", sds::Item(sds::RTSHORT, 1));
    std::vector<std::string> references;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The commands' results are not looked at; the file's existence decides. Without a file the
    // vault is not called and the user is told of the failure.
    const bool stored = fs::is_regular_file(drawing, ec) &&
                        Vaultdb().InserTotBooksShelf(publicId, personalId, fileName, drawing, references);
    QApplication::restoreOverrideCursor();
    ui::MessageBox(this, stored ? "发送到电子书架成功！" : "发送失败！", kCaption, ui::MB_OK);
    EndDialog(ui::IDOK);
}

}  // namespace tessel
