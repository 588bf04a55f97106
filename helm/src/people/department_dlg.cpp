#include "people/department_dlg.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "admin/catalog_reach.h"
#include "admin/system_settings.h"
#include "people/departments.h"
#include "people/rights.h"

namespace helmapp {

namespace {

namespace rights = helm::rights;

constexpr const char* kCaption = "部门管理";
constexpr const char* kEmptyName = "部门名称不能为空，请重新输入!";
constexpr const char* kSameName = "已有相同部门名字, 请重新输入!";
constexpr const char* kParentUnstored = "上级部门尚未保存, 请先输入上级部门的名称!";
constexpr const char* kHasChildren = "有子部门, 不能删除!";
constexpr const char* kHasUsers = "该部门还有用户, 不能删除!";
constexpr const char* kHasProjects = "该部门已参与项目, 不能删除!";
constexpr const char* kDeleteFailed = "删除失败!";
constexpr const char* kSaveFailed = "保存失败!";
constexpr const char* kConfirm = "您确定要删除所选部门吗? \n\r 删除后数据不可再还原！";

bool holds(int right) { return helm::checkUserRight(helm::g_sysSettings.m_nUserId, right) >= 1; }

// The refusal for what still refers to a department; "" when nothing does.
std::string refusalOf(int use) {
    if (use < 0) return kDeleteFailed;
    if (use & helm::kDepartmentHasChildren) return kHasChildren;
    if (use & helm::kDepartmentHasUsers) return kHasUsers;
    if (use & helm::kDepartmentHasProjects) return kHasProjects;
    return {};
}

}  // namespace

CDepartmentDlg::CDepartmentDlg(ui::Wnd* parent) : Dialog("CDepartmentDlg", kCaption, parent) {}

void CDepartmentDlg::CreateControls() {
    auto* top = new QVBoxLayout(widget());
    m_tree = &Add<ui::TreeCtrl>(IDC_TREE, ui::TVS_HASLINES | ui::TVS_HASBUTTONS | ui::TVS_LINESATROOT |
                                              ui::TVS_EDITLABELS);
    top->addWidget(m_tree->widget(), 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(Add<ui::Button>(IDC_ADD, "新增").widget());
    row->addWidget(Add<ui::Button>(IDC_DELETE, "删除").widget());
    row->addWidget(Add<ui::Button>(IDC_RENAME, "修改").widget());
    row->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    top->addLayout(row);
    widget()->resize(320, 400);
    OnCommand(IDC_ADD, [this] { OnAddDepartment(); });
    OnCommand(IDC_DELETE, [this] { OnDeleteDepartment(); });
    OnCommand(IDC_RENAME, [this] { OnRenameDepartment(); });
    OnNotify(IDC_TREE, ui::TVN_ENDLABELEDIT, [this](ui::NotifyInfo& info) { OnEndLabelEdit(info); });
}

bool CDepartmentDlg::OnInitDialog() {
    // Reads that meet the catalog gone end the dialog before it shows.
    const uint64_t openMark = helm::FailureMark();
    Dialog::OnInitDialog();
    if (!holds(rights::kDepartmentAdd)) EnableDlgItem(IDC_ADD, false);
    if (!holds(rights::kDepartmentDelete)) EnableDlgItem(IDC_DELETE, false);
    if (!holds(rights::kDepartmentModify)) EnableDlgItem(IDC_RENAME, false);
    LoadDepartmentTree();
    if (helm::EndedByLostCatalog(*this, openMark)) return false;
    return true;
}

int CDepartmentDlg::Message(const std::string& text, unsigned flags) { return MessageBox(text, kCaption, flags); }

void CDepartmentDlg::LoadDepartmentTree() {
    ui::TreeCtrl& t = *m_tree;
    t.DeleteAllItems();
    m_storedNames.clear();
    ui::HTREEITEM root = t.InsertItem(kRootText);
    t.SetItemData(root, -1);
    t.SelectItem(root);
    std::vector<dbops::DepartmentRow> rows;
    // A table that cannot be read shows the root alone.
    if (helm::ReadDepartments(rows)) {
        for (const auto& r : helm::PlaceDepartments(rows)) {
            ui::HTREEITEM parent = r.pid <= 0 ? root : FindDepartmentItem(root, r.pid);
            if (!parent) continue;
            ui::HTREEITEM item = t.InsertItem(r.name, parent);
            t.SetItemData(item, r.id);
            m_storedNames[r.id] = r.name;
            t.Expand(root, ui::TVE_EXPAND);
            t.Expand(item, ui::TVE_EXPAND);
        }
    }
    t.SetTextColor(ui::RGB(0, 0, 255));
}

ui::HTREEITEM CDepartmentDlg::FindDepartmentItem(ui::HTREEITEM from, int id) const {
    for (ui::HTREEITEM h = from; h; h = m_tree->GetNextSiblingItem(h)) {
        if (m_tree->GetItemData(h) == id) return h;
        if (ui::HTREEITEM child = m_tree->GetChildItem(h))
            if (ui::HTREEITEM found = FindDepartmentItem(child, id)) return found;
    }
    return nullptr;
}

void CDepartmentDlg::OnAddDepartment() {
    ui::TreeCtrl& t = *m_tree;
    if (t.GetCount() == 0) {
        LoadDepartmentTree();
        return;
    }
    ui::HTREEITEM parent = t.GetSelectedItem();
    if (!parent) return;
    ui::HTREEITEM item = t.InsertItem(kNewText, parent);
    t.SetItemData(item, 0);
    t.Expand(parent, ui::TVE_EXPAND);
    t.SelectItem(item);
    t.EditLabel(item);
}

void CDepartmentDlg::OnRenameDepartment() {
    ui::HTREEITEM item = m_tree->GetSelectedItem();
    if (!item) return;
    m_tree->SelectItem(item);
    m_tree->EditLabel(item);
}

void CDepartmentDlg::OnEndLabelEdit(ui::NotifyInfo& info) {
    // The dialog sets the text itself once it is stored.
    info.result = 0;
    // Escape gives the edit up: the label keeps its name, nothing is said.
    if (info.cancelled) return;
    ui::TreeCtrl& t = *m_tree;
    // The item whose edit ended, which need not be the selected one any more.
    ui::HTREEITEM item = info.hItem ? info.hItem : t.GetSelectedItem();
    if (!item || t.GetItemData(item) == -1) return;
    const std::string text = info.text;
    if (text.empty()) {
        Message(kEmptyName, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        EditAgain(item);
        return;
    }
    ui::HTREEITEM parentItem = t.GetParentItem(item);
    const int parentId = parentItem ? int(t.GetItemData(parentItem)) : 0;
    const int id = int(t.GetItemData(item));
    // After a refusal the label shows what is stored: the department's name
    // as it stands now (another workstation's rename included), a new one's
    // placeholder. Only a name refused as a sibling's goes back to the editor.
    auto showStored = [&] {
        std::string name = id > 0 ? t.GetItemText(item) : std::string(kNewText);
        if (const auto it = m_storedNames.find(id); id > 0 && it != m_storedNames.end()) name = it->second;
        std::vector<dbops::DepartmentRow> rows;
        if (id > 0 && helm::ReadDepartments(rows))
            for (const auto& r : rows)
                if (r.id == id) name = m_storedNames[id] = r.name;
        t.SetItemText(item, name);
    };
    // A department under one not yet stored would land at the top of the tree.
    if (parentId == 0) {
        showStored();
        Message(kParentUnstored, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return;
    }
    const auto stored = m_storedNames.find(id);
    const std::string loaded = stored == m_storedNames.end() ? t.GetItemText(item) : stored->second;
    const int result = helm::StoreDepartment(id, parentId, text, loaded);
    if (result >= 1) {
        t.SetItemText(item, text);
        t.SetItemData(item, result);
        m_storedNames[result] = text;
        return;
    }
    if (result == -2) {
        // Kept on the label for the editor that comes back to correct it.
        t.SetItemText(item, text);
        Message(kSameName, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        t.SelectItem(item);
        EditAgain(item);
        return;
    }
    // Another workstation's change: the whole tree is read again, its other
    // departments' changes included.
    if (result == -3) {
        helm::TellRecordChanged(this, kCaption, [this] { LoadDepartmentTree(); });
        return;
    }
    showStored();
    helm::TellWriteFailure(this, kSaveFailed, kCaption, ui::MB_OK | ui::MB_ICONERROR);
}

void CDepartmentDlg::EditAgain(ui::HTREEITEM item) {
    // A timer of its own fires on a later turn of the event loop, once the view
    // has closed the refused editor (a queued call could come before that).
    auto* timer = new QTimer(m_tree->widget());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [this, item, timer] {
        timer->deleteLater();
        // Only an item still in the tree: the dialog may have moved on.
        for (ui::HTREEITEM h = m_tree->GetRootItem(); h; h = m_tree->GetNextItemInOrder(h))
            if (h == item) {
                m_tree->SelectItem(item);
                m_tree->EditLabel(item);
                return;
            }
    });
    timer->start(0);
}

void CDepartmentDlg::OnDeleteDepartment() {
    ui::TreeCtrl& t = *m_tree;
    ui::HTREEITEM item = t.GetSelectedItem();
    // The root stands for no department: there is nothing to delete.
    if (!item || t.GetItemData(item) == -1) return;
    if (t.ItemHasChildren(item)) {
        Message(kHasChildren, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    const int id = int(t.GetItemData(item));
    if (id > 0) {
        if (std::string refusal = refusalOf(helm::DepartmentUsage(id)); !refusal.empty()) {
            Message(refusal, ui::MB_OK | ui::MB_ICONINFORMATION);
            return;
        }
    }
    if (MessageBox(kConfirm, "警告", ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION) != ui::IDOK) return;
    if (id > 0) {
        const int result = helm::DeleteDepartment(id);
        if (result != 0) {
            // The tree stays as the table is.
            if (result > 0) Message(refusalOf(result), ui::MB_OK | ui::MB_ICONINFORMATION);
            else helm::TellWriteFailure(this, kDeleteFailed, kCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
            return;
        }
    }
    t.DeleteItem(item);
}

}  // namespace helmapp
