/*
 * Shows the storage servers and runs the three actions on them. FillList reads the rows and keeps
 * each server's id as item data, beside the columns the user sees. OnEdit passes the selected row
 * to CServerEditDlg and, after IDOK, writes the result into the list without reading it again;
 * OnDelete works on the row directly. Both take the row's texts as they are shown, so that the
 * database layer can notice a change made elsewhere, and both fill the list anew when it does.
 */
#include "admin/server_list_dlg.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "admin/catalog_reach.h"
#include "admin/server_edit_dlg.h"
#include "admin/storage_servers.h"
#include "admin/system_settings.h"
#include "people/rights.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"

namespace helmapp {

namespace {

enum : int { IDC_LIST = 1271, IDC_ADD = 1194, IDC_UPDATE = 1211, IDC_DELETE = 1274 };
constexpr const char* kServerListCaption = "提示信息";
constexpr const char* kInUseText = "该数据库服务器已存有历史数据，无法删除！";

// The fields of a "%d^%s^%s^%s" row.
std::vector<std::string> carets(const std::string& row) {
    std::vector<std::string> out(1);
    for (char c : row) {
        if (c == '^') out.emplace_back();
        else out.back() += c;
    }
    out.resize(4);
    return out;
}

// The server a list row shows.
dbops::ShownServer shownRow(ui::ListCtrl& list, int row) {
    // Column 0 is the running number, so the server's fields start at column 1.
    return {list.GetItemText(row, 1), list.GetItemText(row, 2), list.GetItemText(row, 3)};
}

bool hasRight(int right) { return helm::checkUserRight(helm::g_sysSettings.m_nUserId, right) >= 1; }

}  // namespace

CServerListDlg::CServerListDlg(ui::Wnd* parent) : Dialog("CServerListDlg", "更新分布式服务器IP地址", parent) {}

void CServerListDlg::CreateControls() {
    auto* lay = new QHBoxLayout(widget());
    auto* left = new QVBoxLayout;
    left->addWidget(Add<ui::Static>(0, "分布数据服务器列表").widget());
    m_list = &Add<ui::ListCtrl>(IDC_LIST, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    left->addWidget(m_list->widget(), 1);
    lay->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Add<ui::Button>(IDC_ADD, "新增").widget());
    buttons->addWidget(Add<ui::Button>(IDC_UPDATE, "更新").widget());
    buttons->addWidget(Add<ui::Button>(IDC_DELETE, "删除").widget());
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons);
    OnCommand(IDC_ADD, [this] { OnEdit(true); });
    OnCommand(IDC_UPDATE, [this] { OnEdit(false); });
    OnCommand(IDC_DELETE, [this] { OnDelete(); });
    OnNotify(IDC_LIST, ui::NM_DBLCLK, [this](ui::NotifyInfo& info) {
        info.result = 0;
        // A double click takes the same way as the update button. OnInitDialog disables that
        // button for a user without the right, so its state decides here too.
        if (GetDlgItem(IDC_UPDATE)->IsWindowEnabled()) OnEdit(false);
    });
}

bool CServerListDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    if (!hasRight(helm::rights::kServerAdd)) EnableDlgItem(IDC_ADD, false);
    if (!hasRight(helm::rights::kServerDelete)) EnableDlgItem(IDC_DELETE, false);
    if (!hasRight(helm::rights::kServerUpdate)) EnableDlgItem(IDC_UPDATE, false);
    m_list->SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    m_list->InsertColumn(0, "序号", ui::LVCFMT_LEFT, 40);
    m_list->InsertColumn(1, "IP地址", ui::LVCFMT_LEFT, 130);
    m_list->InsertColumn(2, "名称", ui::LVCFMT_LEFT, 100);
    m_list->InsertColumn(3, "备注", ui::LVCFMT_LEFT, 140);
    FillList();
    return true;
}

void CServerListDlg::FillList() {
    m_list->DeleteAllItems();
    std::vector<std::string> rows;
    // The list was emptied first, so a failed read leaves it empty rather than showing old rows.
    if (helm::getDbconfig(rows, true) != 1) return;
    for (const std::string& r : rows) {
        const auto f = carets(r);
        // Both counts are read before the insertion: in an empty list the row goes to index 0 and
        // shows "1".
        const int row = m_list->InsertItem(m_list->GetItemCount(), std::to_string(m_list->GetItemCount() + 1));
        // The id is the database's and differs from the running number; OnEdit and OnDelete find
        // the server by it.
        m_list->SetItemData(row, std::atoi(f[0].c_str()));
        for (int col = 1; col <= 3; ++col) m_list->SetItemText(row, col, f[size_t(col)]);
    }
}

// Closes the gap a deletion leaves: of 1, 2, 3 without the second, 1 and 3 remain and become 1 and
// 2. The ids in the item data stay as they are.
void CServerListDlg::Renumber() {
    for (int row = 0; row < m_list->GetItemCount(); ++row) m_list->SetItemText(row, 0, std::to_string(row + 1));
}

void CServerListDlg::OnEdit(bool isNew) {
    CServerEditDlg dlg(this);
    dlg.m_bNew = isNew;
    // Read before the editor opens, since the result is written back to this same row. It is
    // negative when nothing is selected, which matters only for a change.
    const int selected = m_list->GetNextSelectedItem();
    if (isNew) {
        dlg.m_nId = 0;  // taken by the insert, not now: another workstation may add first
    } else {
        if (selected < 0) {
            MessageBox("请选择一条记录!", kServerListCaption, ui::MB_ICONINFORMATION);
            return;
        }
        dlg.m_nId = static_cast<int>(m_list->GetItemData(selected));
        const dbops::ShownServer shown = shownRow(*m_list, selected);
        dlg.m_strAddress = shown.address;
        dlg.m_strName = shown.name;
        dlg.m_strRemark = shown.remark;
    }
    if (dlg.DoModal() != ui::IDOK) {
        // The row the editor was refused for is shown as stored.
        if (dlg.m_bRefused) FillList();
        return;
    }
    int row = selected;
    if (isNew) {
        row = m_list->InsertItem(m_list->GetItemCount(), std::to_string(m_list->GetItemCount() + 1));
        // By now the editor has replaced the 0 with the id the store gave. Without it here, a
        // later change or deletion of this row would name the wrong server.
        m_list->SetItemData(row, dlg.m_nId);
    }
    m_list->SetItemText(row, 1, dlg.m_strAddress);
    m_list->SetItemText(row, 2, dlg.m_strName);
    m_list->SetItemText(row, 3, dlg.m_strRemark);
    MessageBox(isNew ? "新增记录成功！" : "修改记录成功！", kServerListCaption, ui::MB_ICONINFORMATION);
}

void CServerListDlg::OnDelete() {
    const int row = m_list->GetNextSelectedItem();
    if (row < 0) {
        MessageBox("请选择一条记录!", kServerListCaption, ui::MB_ICONINFORMATION);
        return;
    }
    // Taken before the confirmation, so the deletion is compared with what the user saw when
    // asked.
    const dbops::ShownServer shown = shownRow(*m_list, row);
    // Asked ahead of the confirmation, so the user isn't asked to confirm a deletion that would be
    // refused.
    if (helm::hasUseInPrj(shown.address) == 0) {
        MessageBox(kInUseText, kServerListCaption, ui::MB_ICONINFORMATION);
        return;
    }
    if (MessageBox("您确定要删除这条记录吗！", kServerListCaption, ui::MB_OKCANCEL) != ui::IDOK) return;
    // Asked again in the deletion's transaction: another workstation may have
    // changed the row, or given it a project, since the list showed it.
    const int deleted = helm::deletedbconfigTable(static_cast<int>(m_list->GetItemData(row)), &shown);
    if (deleted == dbops::kServerInUse) {
        MessageBox(kInUseText, kServerListCaption, ui::MB_ICONINFORMATION);
        return;
    }
    if (deleted == dbops::kServerRowChanged) {
        // The list is filled again because this row no longer shows what is stored. After the
        // other refusals it stays as it is.
        helm::TellRecordChanged(this, kServerListCaption, [this] { FillList(); });
        return;
    }
    if (deleted != 1) {
        helm::TellWriteFailure(this, "删除记录失败！", kServerListCaption, ui::MB_ICONINFORMATION);
        return;
    }
    // The numbers can be set only once the row is gone, as Renumber counts the rows that are left.
    m_list->DeleteItem(row);
    Renumber();
}

}  // namespace helmapp
