/*
 * Builds a small user management dialog, a name editor opened from it, and a main window whose
 * commands are enabled by a list of rights. The users vector is the data behind the grid: fillGrid
 * writes users[i] to grid row i + 1, and onDelete and onModify change both sides to keep them in
 * step. CreateControls makes the controls and connects the handlers, and OnInitDialog fills them,
 * so it relies on the controls being there. Handlers leave traces in log, lastEditorResult and
 * ran, from which a caller can tell what happened.
 */
#include "sample_dialog.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/message_box.h"

namespace sample {

void CUserDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    lay->addWidget(Add<ui::Static>(0, "用户名:").widget());
    lay->addWidget(Add<ui::Edit>(IDC_NAME).widget());
    auto* row = new QHBoxLayout;
    // The default button, so Enter in the name field accepts the dialog.
    row->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    row->addWidget(Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    lay->addLayout(row);
}

void CUserManageDlg::CreateControls() {
    QWidget* w = widget();
    w->resize(640, 420);
    auto* lay = new QGridLayout(w);
    // The list sorts itself, so an entry's index need not follow the order in which it was added.
    // Use the index AddString returns.
    m_dept.Create(*this, IDC_DEPT, ui::CBS_DROPDOWNLIST | ui::CBS_SORT);
    m_grid.Create(*this, IDC_GRID);
    m_list.Create(*this, IDC_LIST);
    m_tree.Create(*this, IDC_TREE);
    lay->addWidget(new QLabel(QString::fromUtf8("部门:"), w), 0, 0);
    lay->addWidget(m_dept.widget(), 0, 1);
    lay->addWidget(Add<ui::Edit>(IDC_NAME).widget(), 0, 2);
    // The grid spans the three layout columns; the list below takes two of them and the tree the
    // third.
    lay->addWidget(m_grid.widget(), 1, 0, 1, 3);
    lay->addWidget(m_list.widget(), 2, 0, 1, 2);
    lay->addWidget(m_tree.widget(), 2, 2);
    auto* row = new QHBoxLayout;
    row->addWidget(Add<ui::Button>(IDC_ADD, "新增").widget());
    row->addWidget(Add<ui::Button>(IDC_MODIFY, "修改").widget());
    row->addWidget(Add<ui::Button>(IDC_DELETE, "删除").widget());
    row->addStretch(1);
    row->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(row, 3, 0, 1, 3);

    OnCommand(IDC_DELETE, [this] { onDelete(); });
    OnCommand(IDC_MODIFY, [this] { onModify(); });
    OnCommand(IDC_ADD, [this] {
        // An empty name is turned away with a message before users is touched. Otherwise the name
        // goes to the end of users and fillGrid rebuilds the rows from it.
        std::string name = GetDlgItemText(IDC_NAME);
        if (name.empty()) {
            MessageBox("请输入用户名!", "用户管理", ui::MB_ICONINFORMATION);
            return;
        }
        users.push_back(name);
        fillGrid();
    });
    // A double click takes the same path as the modify button, including its check for a row that
    // holds a user.
    OnNotify(IDC_GRID, ui::NM_DBLCLK, [this](ui::NotifyInfo&) { onModify(); });
    OnNotify(IDC_DEPT, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) {
        log.push_back("dept " + m_dept.GetLBText(m_dept.GetCurSel()));
    });
    // The cell is read back from the grid when editing ends, giving entries of the form "edit 2,1
    // text" with the row first.
    OnNotify(IDC_GRID, ui::GVN_ENDLABELEDIT, [this](ui::NotifyInfo& n) {
        log.push_back("edit " + std::to_string(n.row) + "," + std::to_string(n.column) + " " +
                      m_grid.GetItemText(n.row, n.column));
    });
}

bool CUserManageDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    for (const char* d : {"设计所", "档案室", "办公室"}) {
        int i = m_dept.AddString(d);
        m_dept.SetItemData(i, 10 + i);
    }
    m_dept.SetCurSel(0);

    // Columns and the fixed heading row are set up before fillGrid, which writes to columns 0 to 2
    // and starts at row 1.
    m_grid.SetColumnCount(3);
    m_grid.SetFixedRowCount(1);
    m_grid.SetFixedColumnCount(1);
    m_grid.SetItemText(0, 1, "姓名");
    m_grid.SetItemText(0, 2, "角色");
    m_grid.SetColumnWidth(0, 38);
    m_grid.SetListMode(true);
    m_grid.SetSingleRowSelection(true);
    m_grid.SetFixedColumnSelection(false);
    m_grid.SetEditable(true);
    fillGrid();

    m_list.SetExtendedStyle(ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_CHECKBOXES);
    m_list.InsertColumn(0, "操作人", ui::LVCFMT_LEFT, 100);
    m_list.InsertColumn(1, "操作", ui::LVCFMT_LEFT, 200);
    // Reads the first three users without a check, so users must hold at least three names when
    // the dialog opens. Their rows carry the item data 100, 101 and 102.
    for (int i = 0; i < 3; ++i) {
        int r = m_list.InsertItem(i, users[std::size_t(i)]);
        m_list.SetItemText(r, 1, "登录");
        m_list.SetItemData(r, 100 + i);
    }

    ui::HTREEITEM root = m_tree.InsertItem("部门根目录");
    // The root is marked with -1, which sets it apart from the entries below it.
    m_tree.SetItemData(root, -1);
    for (const char* d : {"设计所", "档案室"}) {
        ui::HTREEITEM h = m_tree.InsertItem(d, root);
        m_tree.InsertItem("张三", h);
    }
    m_tree.Expand(root, ui::TVE_EXPAND);
    return true;
}

// Writes the user rows anew from users. The row count is one more than the number of users because
// row 0 holds the headings, which are left alone.
void CUserManageDlg::fillGrid() {
    m_grid.SetRowCount(int(users.size()) + 1);
    for (std::size_t i = 0; i < users.size(); ++i) {
        int r = int(i) + 1;
        m_grid.SetItemText(r, 0, std::to_string(r));
        // The number shown counts from 1, but the item data is the index into users: row 1 shows
        // "1" and carries 0.
        m_grid.SetItemData(r, 0, std::intptr_t(i));
        m_grid.SetItemText(r, 1, users[i]);
        m_grid.SetItemText(r, 2, "设计");
        m_grid.SetCellType(r, 2, ui::GridCellType::Combo);
        m_grid.SetCellOptions(r, 2, {"设计", "校对", "审核"});
    }
}

void CUserManageDlg::onDelete() {
    int row = m_grid.GetFocusCell().row;
    // Row 0 is the heading and a negative row means no focus, so neither stands for a user.
    if (row < 1) {
        MessageBox("请先选择一个用户!", "用户管理", ui::MB_ICONINFORMATION);
        return;
    }
    // The name is copied before the row is deleted, since the log entry still needs it afterwards.
    std::string name = m_grid.GetItemText(row, 1);
    if (MessageBox("您确实要删除用户<" + name + ">吗?", "用户管理", ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDNO)
        return;
    // Grid row 3 is users[2]. Vector and grid drop the entry together, so the row-to-index rule
    // also holds for the rows that move up.
    users.erase(users.begin() + row - 1);
    m_grid.DeleteRow(row);
    log.push_back("deleted " + name);
}

// Opens the editor with the name from the focused row and stores the result in lastEditorResult,
// whether accepted or not. The new name is written to users and the grid only after OK.
void CUserManageDlg::onModify() {
    int row = m_grid.GetFocusCell().row;
    if (row < 1) return;
    CUserDlg editor(this);
    editor.name = m_grid.GetItemText(row, 1);
    lastEditorResult = editor.DoModal();
    if (lastEditorResult == ui::IDOK) {
        users[std::size_t(row - 1)] = editor.name;
        m_grid.SetItemText(row, 1, editor.name);
    }
}

// The numbers are the command ids that SampleFrame connects to handlers and rights, so an id
// changed here must be changed there as well. An ampersand marks the access key, and a tab
// separates the label from its shortcut.
ui::MenuResource sampleMenu() {
    using ui::Command;
    using ui::Popup;
    using ui::Separator;
    return {
        Popup("系统管理(&F)", {Command(32802, "部门管理(&D)", "部门的添加、修改、删除\n部门管理"),
                               Command(32775, "用户管理(&U)", "用户的添加、修改、删除\n用户管理"),
                               Separator(), Command(ui::ID_APP_EXIT, "退出(&X)", "退出程序\n退出")}),
        Popup("项目管理(&P)", {Command(32772, "添加项目\tCtrl+N", "添加一个新项目\n添加项目"),
                               Command(32773, "改变项目状态"), Command(32803, "修改项目"),
                               Popup("统计", {Command(32790, "系统统计")})}),
        Popup("数据库管理(&D)", {Command(32814, "分布IP更新(&B)")}),
        Popup("帮助(&H)", {Command(ui::ID_APP_ABOUT, "关于 Helmdesk(&A)...")}),
    };
}

SampleFrame::SampleFrame(std::vector<int> r) : rights(std::move(r)) {
    LoadMenu(sampleMenu());
    CreateToolBar({32772, 32773, ui::ID_SEPARATOR, 32775});
    CreateStatusBar({ui::ID_SEPARATOR, ui::ID_INDICATOR_CAPS, ui::ID_INDICATOR_NUM, ui::ID_INDICATOR_SCRL});
    SetIdleMessage("进行中的项目");
    SetTitle("Zunro管理工具(当前用户: 张三)");
    // command id -> right
    const std::vector<std::pair<int, int>> table = {{32802, 7}, {32775, 3}, {32772, 71}, {32773, 74}, {32790, 91}, {32814, 61}};
    for (auto [id, right] : table) {
        // The pair is copied into plain ints, which the lambdas capture by value, because they run
        // long after the loop has ended.
        int cmd = id, need = right;
        OnCommand(cmd, [this, cmd] { ran.push_back(cmd); });
        // The right is looked up at each update, not once at start. Command 32772, for example, is
        // enabled only while rights contains 71.
        OnUpdateCommandUI(cmd, [this, need](ui::CmdUI& ui) { ui.Enable(holds(need)); });
    }
    outer.CreateStatic(mainWindow(), 1, 2);
    // The inner splitter sits in row 0, column 1 of the outer one and has two rows and one column.
    // The tree thus fills the left side, with two text panes stacked on the right.
    inner.CreateStatic(outer, 0, 1, 2, 1);
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    // Items made with a parent add themselves to it and are owned by it, so the child below needs
    // no variable.
    auto* top = new QTreeWidgetItem(tree, {QString::fromUtf8("全部项目")});
    new QTreeWidgetItem(top, {QString::fromUtf8("综合楼")});
    top->setExpanded(true);
    outer.SetPane(0, 0, tree);
    inner.SetPane(0, 0, new QTextEdit(QString::fromUtf8("项目信息")));
    inner.SetPane(1, 0, new QTextEdit(QString::fromUtf8("统计")));
    SetClient(outer.widget());
    mainWindow()->resize(800, 560);
    outer.SetColumnInfo(0, 200);
}

// With an empty list this is false for any right, which leaves the commands in the table disabled.
bool SampleFrame::holds(int right) const { return std::find(rights.begin(), rights.end(), right) != rights.end(); }

}  // namespace sample
