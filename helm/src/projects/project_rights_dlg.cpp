/*
 * Shows the functions of a project beside the people who hold the selected one, and stores changes
 * to those holders as they are made. A click reads the holders, a double click opens the user
 * selection, and a right click opens a menu to choose, copy or remove holders. List rows carry
 * function and user ids as item data, which is how the handlers get from a selection to the
 * database. m_working is the shared buffer through which holders are read, edited and written
 * back.
 */
#include "projects/project_rights_dlg.h"

#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "admin/catalog_reach.h"
#include "people/select_user_dlg.h"
#include "projects/project_functions.h"
#include "ui/controls.h"
#include "ui/frame.h"
#include "ui/list_ctrl.h"

namespace helmapp {

namespace {

enum : int { IDC_FUNCTIONS = 1368, IDC_USERS = 1369 };

ui::MenuResource rightsMenu() {
    return {ui::Popup("项目权限分配", {ui::Command(CProjectRightsDlg::ID_MENU_CHOOSE, "项目权限分配"),
                                       ui::Command(CProjectRightsDlg::ID_MENU_LIKE_CURRENT, "与当前权限分配类似"),
                                       ui::Command(CProjectRightsDlg::ID_MENU_REMOVE_ALL, "删除所有权限用户")})};
}

}  // namespace

CProjectRightsDlg::CProjectRightsDlg(ui::Wnd* parent)
    : Dialog("CProjectRightsDlg", "项目功能权限分配", parent) {}

void CProjectRightsDlg::CreateControls() {
    auto* top = new QVBoxLayout(widget());
    auto* lists = new QHBoxLayout;
    // The id decides which member receives the new list. Both pointers are null until this loop
    // has run, and OnInitDialog and the handlers use them without a check, so the controls must
    // exist first.
    for (auto [id, title] : {std::pair{IDC_FUNCTIONS, "项目功能"}, {IDC_USERS, "项目功能对应权限人员"}}) {
        auto* box = new QGroupBox(title);
        auto* inBox = new QVBoxLayout(box);
        auto& list = Add<ui::ListCtrl>(id, ui::LVS_NOCOLUMNHEADER | ui::LVS_SHOWSELALWAYS);
        inBox->addWidget(list.widget());
        lists->addWidget(box, 1);
        (id == IDC_FUNCTIONS ? m_listFunctions : m_listUsers) = &list;
    }
    top->addLayout(lists, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    top->addLayout(buttons);

    OnNotify(IDC_FUNCTIONS, ui::NM_CLICK, [this](ui::NotifyInfo&) { OnFunctionClick(); });
    OnNotify(IDC_FUNCTIONS, ui::NM_DBLCLK, [this](ui::NotifyInfo&) {
        const int f = SelectedFunction();
        if (f != -1) ChooseHolders(f, f, true);
    });
    OnNotify(IDC_FUNCTIONS, ui::NM_RCLICK, [this](ui::NotifyInfo&) {
        const int f = SelectedFunction();
        if (f == -1) return;
        // The menu works on the function that was selected when it opened. ID_MENU_CHOOSE later
        // takes this stored id as the target of its write.
        m_functionId = f;
        ui::MenuHolder menu(rightsMenu());
        const QPoint p = QCursor::pos();
        menu.TrackPopup(0, {p.x(), p.y()}, this);
    });
    // The holders offered come from the row selected now, while the choice is written to the
    // function remembered by the right click. A failed read ends the command without a message,
    // unlike the double click.
    OnCommand(ID_MENU_CHOOSE, [this] {
        const int row = m_listFunctions->GetNextSelectedItem();
        if (row >= 0) ChooseHolders(static_cast<int>(m_listFunctions->GetItemData(row)), m_functionId, false);
    });
    OnCommand(ID_MENU_LIKE_CURRENT, [this] { OnLikeCurrent(); });
    OnCommand(ID_MENU_REMOVE_ALL, [this] { OnRemoveAll(); });
}

bool CProjectRightsDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_listFunctions->InsertColumn(0, "", ui::LVCFMT_LEFT, 200);
    m_listUsers->InsertColumn(0, "", ui::LVCFMT_LEFT, 200);
    std::vector<dbops::IdNameItem> functions;
    // The dialog stays open after a failed read, with an empty function list. SelectedFunction
    // then gives -1 and the click and menu handlers do nothing.
    if (!helm::ReadProjectFunctions(functions)) {
        MessageBox("读取数据库失败", "错误", ui::MB_OK);
        return true;
    }
    for (const auto& f : functions) {
        const int row = m_listFunctions->InsertItem(m_listFunctions->GetItemCount(), f.name);
        m_listFunctions->SetItemData(row, f.id);
    }
    return true;
}

int CProjectRightsDlg::SelectedFunction() const {
    if (m_listFunctions->GetSelectedCount() != 1) return -1;
    return static_cast<int>(m_listFunctions->GetItemData(m_listFunctions->GetNextSelectedItem()));
}

// Keeps the order of the vector, whereas ShowStoredHolders inserts at the top and so reverses it:
// users A, B, C appear as A, B, C here and as C, B, A there.
void CProjectRightsDlg::ShowHolders(const std::vector<dbops::IdNameItem>& users) {
    m_listUsers->DeleteAllItems();
    for (const auto& u : users) {
        const int row = m_listUsers->InsertItem(m_listUsers->GetItemCount(), u.name);
        m_listUsers->SetItemData(row, u.id);
    }
}

void CProjectRightsDlg::OnFunctionClick() {
    const int f = SelectedFunction();
    if (f != -1) ShowStoredHolders(f);
}

void CProjectRightsDlg::ShowStoredHolders(int f) {
    // Cleared before the read, so that a failure leaves an empty list and not the holders of the
    // function shown before.
    m_listUsers->DeleteAllItems();
    std::vector<dbops::IdNameItem> users;
    if (!helm::ReadFunctionHolders(m_projectId, f, users)) return;
    // Each holder goes to the top, as the list has always shown them.
    for (const auto& u : users) {
        m_listUsers->InsertItem(0, u.name);
        m_listUsers->SetItemData(0, u.id);
    }
}

void CProjectRightsDlg::ChooseHolders(int readFunction, int writeFunction, bool withMessages) {
    m_working.clear();
    // Read first: a change between the two reads is then taken for another
    // workstation's rather than missed.
    const dbops::LoadedRecord loaded = helm::FunctionHoldersAsLoaded(m_projectId, writeFunction);
    // The current holders become the preselection of the user dialog. A failed read must stop
    // here, or the user would start from an empty choice and saving it would replace the real
    // holders.
    if (!helm::ReadFunctionHolders(m_projectId, readFunction, m_working)) {
        if (withMessages) MessageBox("数据库取值失败", "项目权限", ui::MB_OK);
        return;
    }
    CSelectUserDlg dlg(nullptr, "");
    dlg.m_nProjectID = m_projectId;
    dlg.m_nUserRange = 0;
    dlg.SetPresetUsers(m_working);
    if (dlg.DoModal() != ui::IDOK) return;
    dlg.GetSelectedUsers(m_working);
    ShowHolders(m_working);
    // The choice was made over the holders as read: a right another
    // workstation granted or revoked meanwhile refuses it, and the list shows
    // what is stored.
    if (helm::ReplaceLoadedHolders(m_projectId, writeFunction, m_working, loaded) == dbops::RowCheck::Changed) {
        helm::TellRecordChanged(this, "项目权限", [&] { ShowStoredHolders(writeFunction); });
    }
}

// Gives the selected function's holders to the other functions in the list. The source itself is
// not written, just shown again. The writes are separate calls: if the third of five fails, the
// loop stops and the functions handled before it have already been changed.
void CProjectRightsDlg::OnLikeCurrent() {
    const int source = SelectedFunction();
    if (source == -1) return;
    if (!helm::ReadFunctionHolders(m_projectId, source, m_working)) return;
    for (int row = 0; row < m_listFunctions->GetItemCount(); ++row) {
        const int f = static_cast<int>(m_listFunctions->GetItemData(row));
        if (f == source) {
            ShowHolders(m_working);
            continue;
        }
        if (!helm::ReplaceFunctionHolders(m_projectId, f, m_working)) return;
    }
}

void CProjectRightsDlg::OnRemoveAll() {
    const int f = SelectedFunction();
    if (f == -1) return;
    // Replacing the holders with an empty list removes them all. The list on screen is emptied
    // after the write succeeds, so a failure leaves the names visible.
    if (helm::ReplaceFunctionHolders(m_projectId, f, {})) m_listUsers->DeleteAllItems();
}

}  // namespace helmapp
