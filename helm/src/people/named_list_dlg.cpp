/*
 * Runs a list of named sets whose reading, creating, editing and deleting are left to the derived
 * dialog, and lays out the form that edits one set. CreateControls builds the list and ties the
 * buttons to the virtual methods; it must have run before OnInitDialog uses m_list. Changes are
 * not patched into the rows: FillList empties the list and reads it again, so a row number is good
 * only until the next fill and the id in the item data is what identifies a set.
 */
#include "people/named_list_dlg.h"
#include "admin/catalog_reach.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "controls/picker_layout.h"
#include "dbops/rights/roles.h"
#include "dbops/sql/conn.h"

#include "admin/system_settings.h"
#include "people/rights.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"

namespace helmapp {

// The grid has three columns: name and description fields span the last two, the list takes the
// first two of row 3 with the buttons beside it, and OK/Cancel runs across row 4.
ui::ListCtrl* layOutNamedSet(ui::Dialog& dlg, const NamedSetLayout& l) {
    auto* lay = new QGridLayout(dlg.widget());
    lay->addWidget(dlg.Add<ui::Static>(0, l.nameLabel).widget(), 0, 0);
    auto& name = dlg.Add<ui::Edit>(l.nameId);
    // The limit counts bytes, not characters, so a name in Chinese reaches it with fewer
    // characters than the number suggests.
    name.SetLimitBytes(l.nameLimit);
    lay->addWidget(name.widget(), 0, 1, 1, 2);
    lay->addWidget(dlg.Add<ui::Static>(0, "描述：").widget(), 1, 0);
    auto& desc = dlg.Add<ui::Edit>(l.descId);
    desc.SetLimitBytes(l.descLimit);
    lay->addWidget(desc.widget(), 1, 1, 1, 2);
    lay->addWidget(dlg.Add<ui::Static>(0, l.listLabel).widget(), 2, 0);
    auto* list = &dlg.Add<ui::ListCtrl>(l.listId, ui::LVS_SHOWSELALWAYS);
    lay->addWidget(list->widget(), 3, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    for (const auto& b : l.buttons) buttons->addWidget(dlg.Add<ui::Button>(b.id, b.text).widget());
    buttons->addStretch(1);
    lay->addLayout(buttons, 3, 2);
    lay->addLayout(pickers::okCancelRow(dlg), 4, 0, 1, 3);
    // The list takes the room the dialog has to spare.
    lay->setRowStretch(3, 1);
    return list;
}

int roleExists(int roleId) {
    dbops::Conn c = dbops::Conn::PerCall();
    return c.ok() ? dbops::isExistRole(c, roleId) : -1;
}

CNamedListDlg::CNamedListDlg(std::string className, std::string caption, NamedListLayout layout,
                             ui::Wnd* parent)
    : Dialog(std::move(className), std::move(caption), parent), m_layout(std::move(layout)) {}

CNamedListDlg::~CNamedListDlg() = default;

void CNamedListDlg::CreateControls() {
    auto* lay = new QHBoxLayout(widget());
    m_list = &Add<ui::ListCtrl>(m_layout.listId, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    lay->addWidget(m_list->widget(), 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Add<ui::Button>(m_layout.newId, "新增").widget());
    buttons->addWidget(Add<ui::Button>(m_layout.deleteId, "删除").widget());
    buttons->addWidget(Add<ui::Button>(m_layout.propertiesId, "属性").widget());
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons);
    // OnNew returns nothing, so the list is filled again even if no set was added; the properties
    // command refills only when OnProperties returns true.
    OnCommand(m_layout.newId, [this] {
        OnNew();
        FillList();
    });
    OnCommand(m_layout.deleteId, [this] { OnDelete(); });
    OnCommand(m_layout.propertiesId, [this] {
        // SelectedId gives 0 when no row is selected, so the command then does nothing.
        if (const int id = SelectedId(); id > 0 && OnProperties(id)) FillList();
    });
    OnNotify(m_layout.listId, ui::NM_DBLCLK, [this](ui::NotifyInfo& info) {
        OnDoubleClick(info.item);
        info.result = 0;
    });
    OnNotify(m_layout.listId, ui::LVN_ITEMCHANGED, [](ui::NotifyInfo& info) { info.result = 0; });
}

bool CNamedListDlg::OnInitDialog() {
    // Reads that meet the catalog gone end the dialog before it shows.
    const uint64_t openMark = helm::FailureMark();
    // The mark is taken before this call so that the test at the end covers the rights checks and
    // the first fill as well.
    Dialog::OnInitDialog();
    // A right of 0 in the layout means the button needs none and stays enabled.
    for (auto [id, right] : {std::pair{m_layout.newId, m_layout.newRight}, {m_layout.deleteId, m_layout.deleteRight},
                             {m_layout.propertiesId, m_layout.propertiesRight}})
        if (right != 0 && !HasRight(right)) EnableDlgItem(id, false);
    m_list->SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
    m_list->InsertColumn(0, "名称", ui::LVCFMT_LEFT, 100);
    m_list->InsertColumn(1, "描述", ui::LVCFMT_LEFT, 250);
    FillList();
    if (helm::EndedByLostCatalog(*this, openMark)) return false;
    return true;
}

// checkUserRight gives -1 when the database cannot be asked; comparing with 1 turns that into a
// refusal, so a failed check disables the button.
bool CNamedListDlg::HasRight(int right) const {
    return helm::checkUserRight(helm::g_sysSettings.m_nUserId, right) >= 1;
}

// The rows go before the read, so a failed load (-1) and an empty one (0) both leave an empty
// list.
void CNamedListDlg::FillList() {
    m_list->DeleteAllItems();
    std::vector<NamedEntry> entries;
    if (LoadEntries(entries) <= 0) return;
    for (const NamedEntry& e : entries) {
        // Inserting at the current count appends, which keeps the order LoadEntries delivered.
        const int row = m_list->InsertItem(m_list->GetItemCount(), e.name);
        m_list->SetItemData(row, e.id);
        m_list->SetItemText(row, 1, e.remark);
    }
}

int CNamedListDlg::SelectedId() const {
    const int row = m_list->GetNextSelectedItem();
    return row < 0 ? 0 : static_cast<int>(m_list->GetItemData(row));
}

void CNamedListDlg::OnDelete() {
    const int id = SelectedId();
    if (id <= 0) return;
    // The refusal is asked before anything is deleted, and returning here keeps the rows and the
    // selection as they are.
    if (std::string refusal = DeleteRefusal(id); !refusal.empty()) {
        MessageBox(refusal, GetWindowText(), ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    if (DeleteEntry(id) != 0) MessageBox(m_layout.deleteFailed, GetWindowText(), ui::MB_OK | ui::MB_ICONERROR);
    FillList();
}

// The row comes from the notification, not the selection, and must lie within the list: with three
// rows, 0 to 2 can open and -1 or 3 cannot.
void CNamedListDlg::OnDoubleClick(int row) {
    // The right is asked at every double-click.
    if (!HasRight(m_layout.propertiesRight) || row < 0 || row >= m_list->GetItemCount()) return;
    if (OnProperties(static_cast<int>(m_list->GetItemData(row)))) FillList();
}

}  // namespace helmapp
