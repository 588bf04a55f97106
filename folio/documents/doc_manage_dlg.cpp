/*
 * Gathers files into a list and archives them into a chosen project folder in the database.
 * Projects and folders are both shown as indented trees in combo boxes, built by addTreeItem with
 * the database id in the item data. Opening the dialog runs fillProjects, which ends by loading
 * the folders of the first project, and a change of project loads them again. The list rows,
 * m_filePaths and m_fileCount describe the same files in the same order, so adding, removing and
 * clearing must change all three together. OnArchive passes the paths on with callbacks through
 * which the storing step asks and reports.
 */
#include "documents/doc_manage_dlg.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dbops/drawings/archive.h"
#include "dbops/people/coworkers.h"
#include "dbops/projects/doc_catalogs.h"
#include "dbops/projects/tree.h"
#include "dbops/sql/conn.h"
#include "dbops/templates/drawing_lists.h"
#include "dbops/users/login.h"
#include "query/rights.h"
#include "shell/module.h"
#include "ui/choosers.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/message_box.h"

namespace folio {

namespace {

// Descriptions and patterns alternate between bars, and the double bar ends the list.
constexpr const char* kFilter =
    "所有档案文件 (*.txt;*.doc;*.html;*.pdf;*.htm;*.gif;*.jpg;*.jpeg)|*.txt;*.doc;*.html;*.pdf;*.htm;*.gif;*.jpg;*.jpeg|"
    "所有文件 (*.*)|*.*|文字档案文件 (*.txt;*.doc;*.html;*.htm;*.pdf)|*.txt;*.doc;*.html;*.htm;*.pdf|"
    "图片档案文件 (*.gif;*.jpg;*.jpeg)|*.gif;*.jpg;*.jpeg||";
constexpr const char* kReadFailed = "读取数据库失败";
// fillProjects adds the entry for all projects only when the user's check for this right gives
// more than 0.
constexpr int kAllProjectsRight = 172;

// Where the next file dialog starts; kept while the module is loaded.
std::string& rememberedPath() {
    // Being static, the path is shared by all instances of the dialog and outlives each of them.
    static std::string path;
    return path;
}

ui::ComboBox& docCombo(const ui::Dialog& d, int id) { return *d.Item<ui::ComboBox>(id); }
ui::ListCtrl& fileList(const ui::Dialog& d) { return *d.Item<ui::ListCtrl>(CDocManageDlg::IDC_FILES); }

std::string indent(int levels) { return std::string(static_cast<size_t>(levels) * 4, ' '); }

// The index of the item whose data is id; -1.
int itemOf(const ui::ComboBox& box, int id) {
    for (int i = 0; i < box.GetCount(); ++i)
        if (box.GetItemData(i) == id) return i;
    return -1;
}

// The levels above a node, climbing by parentOf; a cycle ends the climb. -1
// when a parent cannot be read.
template <class ParentOf>
int levelsAbove(int id, ParentOf&& parentOf) {
    // Starting with the node itself, the set also stops a climb that leads back to it. For 9 below
    // 5 below 2 at the top, the parents read are 5, 2 and 0, which gives 2 levels.
    std::set<int> seen{id};
    int levels = 0;
    for (int at = id;;) {
        const int parent = parentOf(at);
        if (parent < 0) return -1;
        if (parent == 0 || !seen.insert(parent).second) return levels;
        ++levels;
        at = parent;
    }
}

// A tree in a combo box: a node at the top appended, one below another
// inserted right after its parent's item, indented by its level; a node
// whose parent has no item is left out. false when a parent cannot be read.
template <class ParentOf>
bool addTreeItem(ui::ComboBox& box, int id, const std::string& name, ParentOf&& parentOf) {
    const int parent = parentOf(id);
    if (parent < 0) return false;
    if (parent == 0) {
        // Index -1 appends at the end, and the index returned takes the id that itemOf later
        // searches for.
        box.SetItemData(box.InsertString(-1, name), id);
        return true;
    }
    const int at = itemOf(box, parent);
    // Counts as success, so one orphan does not stop the whole fill. It also means a parent has to
    // be added before its children, or they are left out.
    if (at < 0) return true;
    const int levels = levelsAbove(id, parentOf);
    if (levels < 0) return false;
    // Inserting right below the parent puts later siblings first: B and then C under A give A, C,
    // B. Items already below B stay behind it, so subtrees remain whole.
    box.SetItemData(box.InsertString(at + 1, indent(levels) + name), id);
    return true;
}

// The cut drops the separator, which a root needs back: "C:\a.txt" gives "C:" and then "C:/", and
// "/a.txt" gives "/". Anything shorter than three characters gets the slash, so a bare file name
// yields "/" too.
std::string folderOf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
    if (folder.size() < 3) folder += "/";
    return folder;
}

std::string docFileNameOf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// Sizes under 1024 stay in bytes. Above that the division drops the remainder and the added one
// covers it: 1500 bytes give 1 + 1 = 2 KB.
std::string DocumentSizeText(unsigned long long bytes) {
    char text[48];
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, "%llu字节", bytes);
        return text;
    }
    std::snprintf(text, sizeof text, "%llu KB", bytes / 1024 + 1);
    std::string out = text;
    // The last six characters are three digits and " KB", so the comma goes before them: "1234 KB"
    // becomes "1,234 KB". Up to 999 KB the text is at most six long and stays as it is.
    if (out.size() > 6) out.insert(out.size() - 6, ",");
    return out;
}

CDocManageDlg::CDocManageDlg(ui::Wnd* parent) : Dialog("CDocManageDlg", "文档管理", parent) {}

void CDocManageDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto* top = new QGridLayout;
    top->addWidget(new QLabel("项目名"), 0, 0);
    top->addWidget(Add<ui::ComboBox>(IDC_PROJECT, ui::CBS_DROPDOWNLIST).widget(), 0, 1);
    top->addWidget(new QLabel("目录名"), 1, 0);
    top->addWidget(Add<ui::ComboBox>(IDC_FOLDER, ui::CBS_DROPDOWNLIST).widget(), 1, 1);
    top->setColumnStretch(1, 1);
    lay->addLayout(top);
    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel("文件数量："));
    count->addWidget(Add<ui::Static>(IDC_COUNT, "0").widget(), 1);
    lay->addLayout(count);
    // The stretch factor gives spare height to the file list, while the other rows keep theirs.
    lay->addWidget(Add<ui::ListCtrl>(IDC_FILES).widget(), 1);
    lay->addWidget(Add<ui::ProgressCtrl>(IDC_PROGRESS).widget());
    lay->addWidget(Add<ui::Static>(IDC_STATUS, "准备就绪").widget());
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Button>(IDC_ADD, "添加文件").widget());
    buttons->addWidget(Add<ui::Button>(IDC_REMOVE, "移除文件").widget());
    buttons->addWidget(Add<ui::Button>(IDC_REMOVE_ALL, "全部移除").widget());
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(IDC_ARCHIVE, "归  档").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons);
    widget()->resize(600, 420);
    OnCommand(IDC_ADD, [this] { OnAddFiles(); });
    OnCommand(IDC_REMOVE, [this] { OnRemoveFiles(); });
    OnCommand(IDC_REMOVE_ALL, [this] { OnRemoveAll(); });
    OnCommand(IDC_ARCHIVE, [this] { OnArchive(); });
    OnNotify(IDC_PROJECT, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { OnProjectChanged(); });
    // The width is adjusted when the list drops down, since by then the box holds its final items.
    OnNotify(IDC_PROJECT, ui::CBN_DROPDOWN, [this](ui::NotifyInfo&) { widen(IDC_PROJECT, m_widenProjects); });
    OnNotify(IDC_FOLDER, ui::CBN_DROPDOWN, [this](ui::NotifyInfo&) { widen(IDC_FOLDER, m_widenFolders); });
}

void CDocManageDlg::tell(const std::string& text, const char* caption, unsigned icon) {
    ui::MessageBox(this, text, caption, ui::MB_OK | icon);
}

bool CDocManageDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    ui::ListCtrl& list = fileList(*this);
    list.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    list.InsertColumn(0, "文件名", ui::LVCFMT_LEFT, 100);
    list.InsertColumn(1, "位置", ui::LVCFMT_LEFT, 250);
    list.InsertColumn(2, "大小", ui::LVCFMT_RIGHT, 75);
    list.InsertColumn(3, "修改日期", ui::LVCFMT_LEFT, 120);
    if (!fillProjects()) return true;
    return true;
}

// Reads the user's projects, adds their ancestors so that the tree has no gaps, and fills the box
// from names and parents read in bulk. Ends by selecting the first project of the user and loading
// its folders.
bool CDocManageDlg::fillProjects() {
    dbops::Conn c = dbops::Conn::PerCall();
    const int user = c.ok() ? dbops::ReadUID(c) : -1;
    std::vector<std::string> names;
    if (!dbops::myGetProjAtt(c, m_projectIds, names, user)) return false;
    // A list of one entry counts as having no project: the first usable id stands at index 1,
    // which is what the selection at the end relies on.
    if (m_projectIds.size() <= 1) {
        tell("数据库里没有任何您可以添加文档的项目!");
        EndDialog(ui::IDCANCEL);
        return false;
    }
    // The ancestors go to a separate list; m_projectIds keeps only the ids read for the user, and
    // OnProjectChanged tests against it.
    std::vector<unsigned> extended;
    if (!dbops::GetProjectsWithAncestors(c, m_projectIds, extended)) {
        tell("获取多级项目失败!");
        return false;
    }
    ui::ComboBox& projects = docCombo(*this, IDC_PROJECT);
    projects.ResetContent();
    if (checkPermission(user, kAllProjectsRight, -1, -1, 0) > 0)
        projects.SetItemData(projects.AddString("所有项目"), 0);
    // The names and the parents read once for the whole list.
    const auto parents = dbops::ReadAllParentCodes(c);
    // If the parents could not be read, each lookup gives -1, which addTreeItem turns into a
    // failure.
    auto parentOf = [&](int id) { return parents ? dbops::ParentOf(*parents, id) : -1; };
    std::map<int, std::string> projectNames;
    {
        // The name lookup closes the connection it is given.
        dbops::Conn forName = dbops::Conn::PerCall();
        dbops::ReadProjectNames(forName, extended, projectNames);
    }
    for (unsigned id : extended) {
        const auto named = projectNames.find(static_cast<int>(id));
        const std::string name = named == projectNames.end() ? std::string() : named->second;
        // A project without a name gets no item, and so its children are left out as well.
        if (name.empty()) continue;
        if (!addTreeItem(projects, static_cast<int>(id), name, parentOf)) {
            tell(kReadFailed, "错误", ui::MB_ICONERROR);
            return false;
        }
    }
    // itemOf gives -1 if that project was left out, and the first item is then selected instead.
    projects.SetCurSel(std::max(0, itemOf(projects, static_cast<int>(m_projectIds[1]))));
    FillFolders(static_cast<int>(m_projectIds[1]));
    return true;
}

void CDocManageDlg::OnProjectChanged() {
    ui::ComboBox& projects = docCombo(*this, IDC_PROJECT);
    const int sel = projects.GetCurSel();
    if (sel < 0) return;
    const int id = static_cast<int>(projects.GetItemData(sel));
    // An ancestor shown only for the tree takes no documents.
    if (id > 0 && std::find(m_projectIds.begin(), m_projectIds.end(), static_cast<unsigned>(id)) == m_projectIds.end()) {
        tell("您无权对此项目进行入库操作!");
        // An empty folder box has no selection, so OnArchive stops at its folder check while such
        // a project is chosen.
        docCombo(*this, IDC_FOLDER).ResetContent();
        return;
    }
    FillFolders(id);
}

// Rebuilds the folder box for one project. Project 0, the entry for all projects, gets no root
// folder, so only real catalogs can be chosen there.
void CDocManageDlg::FillFolders(int projectId) {
    dbops::Conn c = dbops::Conn::PerCall();
    std::vector<unsigned> ids;
    std::vector<std::string> names;
    if (dbops::GetDocCatalogList(c, projectId, ids, names) != 1) return;
    ui::ComboBox& folders = docCombo(*this, IDC_FOLDER);
    folders.ResetContent();
    if (projectId != 0) folders.SetItemData(folders.AddString("项目根目录"), 0);
    // The parents are looked up one at a time over the connection that read the list, so that
    // connection has to stay open through the loop.
    auto parentOf = [&](int id) { return dbops::getParentCatalogID(c, id); };
    for (size_t i = 0; i < ids.size(); ++i) {
        if (names[i].empty()) continue;
        if (!addTreeItem(folders, static_cast<int>(ids[i]), names[i], parentOf)) {
            tell(kReadFailed, "错误", ui::MB_ICONERROR);
            return;
        }
    }
    // For a real project index 0 is the root, so index 1 prefers a catalog below it; a lone item
    // is selected itself.
    folders.SetCurSel(folders.GetCount() > 1 ? 1 : 0);
}

// Estimates 6.5 pixels for each unit of text length, so a longest entry of 40 asks for 260. The
// flag is cleared by the first widening, after which the width is left alone; a list that already
// fits leaves the flag set.
void CDocManageDlg::widen(int comboId, bool& flag) {
    ui::ComboBox& box = docCombo(*this, comboId);
    int longest = 0;
    for (int i = 0; i < box.GetCount(); ++i) longest = std::max(longest, box.GetLBTextLen(i));
    const int width = static_cast<int>(longest * 6.5);
    if (flag && width > box.GetDroppedWidth()) {
        box.SetDroppedWidth(width);
        flag = false;
    }
}

void CDocManageDlg::showCount() { SetDlgItemInt(IDC_COUNT, m_fileCount); }

void CDocManageDlg::OnAddFiles() {
    ui::FileOpenDialog dlg(this);
    dlg.filter = kFilter;
    dlg.multiSelect = true;
    if (!rememberedPath().empty()) dlg.initialDir = folderOf(rememberedPath());
    if (dlg.DoModal() != ui::IDOK) return;
    ui::ListCtrl& list = fileList(*this);
    int chosen = 0, skipped = 0;
    for (const std::string& path : dlg.chosenFiles) {
        ++chosen;
        // Paths are compared as exact text, against earlier additions and against those of the
        // same choice.
        if (std::find(m_filePaths.begin(), m_filePaths.end(), path) != m_filePaths.end()) {
            ++skipped;
            continue;
        }
        // Zeroed first, so a file that cannot be examined still has defined values to show.
        struct stat st {};
        ::stat(path.c_str(), &st);
        char when[32] = "";
        std::tm local{};
        const std::time_t t = st.st_mtime;
        if (localtime_r(&t, &local)) std::strftime(when, sizeof when, "%Y/%m/%d %H:%M:%S", &local);
        // Path and row are both appended at the end, which keeps the row number usable as an index
        // into m_filePaths.
        m_filePaths.push_back(path);
        const int row = list.InsertItem(list.GetItemCount(), docFileNameOf(path));
        list.SetItemText(row, 1, folderOf(path));
        list.SetItemText(row, 2, DocumentSizeText(static_cast<unsigned long long>(st.st_size)));
        list.SetItemText(row, 3, when);
    }
    // A date with its seconds is wider than the column's first width.
    for (int c : {2, 3}) list.FitColumnToContents(c);
    // The full path is stored; folderOf cuts it down when the next file dialog opens.
    if (!m_filePaths.empty()) rememberedPath() = m_filePaths.front();
    // Five files chosen with two already listed raise the count by three.
    m_fileCount += chosen - skipped;
    showCount();
    if (skipped > 0) {
        char text[200];
        std::snprintf(text, sizeof text, "本次选了%d个文件，其中有%d个文件已经存在于列表中，实际添加了%d个文件。", chosen,
                      skipped, chosen - skipped);
        ui::MessageBox(this, text, "", ui::MB_OK | ui::MB_ICONQUESTION);
    }
}

void CDocManageDlg::OnRemoveFiles() {
    ui::ListCtrl& list = fileList(*this);
    if (list.GetItemCount() == 0) {
        tell("当前没有文件可操作!");
        return;
    }
    std::vector<int> rows = list.GetSelectedItems();
    if (rows.empty()) {
        tell("请选择要移除的文件!");
        return;
    }
    // Sorted from the highest row down, so a deletion never shifts a row still to come: for rows 1
    // and 3, row 3 goes first and row 1 stays valid in both the list and m_filePaths.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows) {
        list.DeleteItem(row);
        m_filePaths.erase(m_filePaths.begin() + row);
        --m_fileCount;
    }
    showCount();
}

void CDocManageDlg::OnRemoveAll() {
    if (fileList(*this).GetItemCount() == 0) {
        tell("当前没有文件可操作!");
        return;
    }
    fileList(*this).DeleteAllItems();
    m_filePaths.clear();
    m_fileCount = 0;
    showCount();
}

// Checks the project, the folder and the file list in that order, then runs the storing step. The
// lists are cleared once a run has got under way, but kept if it was refused beforehand.
void CDocManageDlg::OnArchive() {
    ui::ComboBox& projects = docCombo(*this, IDC_PROJECT);
    ui::ComboBox& folders = docCombo(*this, IDC_FOLDER);
    const int projectSel = projects.GetCurSel();
    // No selection is treated as project 0, the same id as the entry for all projects.
    const int projectId = projectSel < 0 ? 0 : static_cast<int>(projects.GetItemData(projectSel));
    dbops::Conn c = dbops::Conn::PerCall();
    if (dbops::isClosedProj(c, projectId)) {
        tell("不能添加到已经结束的工程!");
        return;
    }
    const int folderSel = folders.GetCurSel();
    if (folderSel < 0) {
        tell("没有上传目录!");
        return;
    }
    const int folderId = static_cast<int>(folders.GetItemData(folderSel));
    if (m_filePaths.empty()) {
        tell("请添加文件后再归档！");
        return;
    }
    dbops::ArchiveDialogue dialogue;
    // This callback only informs, while the overwrite one below returns the user's answer, true
    // for OK alone.
    dialogue.notOwner = [this](const std::string& name) {
        ui::MessageBox(this, "所选文件夹中已有文件'" + name + "',且该文件不是您自己添加的，无法覆盖！", "警告",
                       ui::MB_OK | ui::MB_ICONEXCLAMATION);
    };
    dialogue.overwrite = [this](const std::string& name) {
        return ui::MessageBox(this, "所选文件夹中已有文件'" + name + "'? \n\r 想覆盖吗！", "警告",
                              ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION) == ui::IDOK;
    };
    dialogue.sizeNotice = [this](dbops::BlobSizeRule rule) {
        tell(rule == dbops::BlobSizeRule::Refuse ? "由于数据库的限制, 无法保存大于200兆文件!\n请分割文件后再入库!"
                                                  : "由于文件较大, 入库需要几分钟, 请耐心等待!",
             "", 0);
    };
    dialogue.logFailed = [this] {
        tell("写项目日志失败!请将这个问题与系统管理员联系解决!", "系统提示", ui::MB_ICONERROR);
    };
    // Tells a run that reached its summary from one refused earlier. The callback holds it by
    // reference, so the dialogue must not be used after this method returns.
    bool summarised = false;
    dialogue.summary = [this, &summarised](int notStored, int stored, const std::string& why) {
        summarised = true;
        tell(dbops::ArchiveSummaryText(notStored, stored, why), "", 0);
    };
    // Each file while it goes into the database; ready between them and after.
    dialogue.writing = [this](bool writing) {
        SetDlgItemText(IDC_STATUS, writing ? "写入数据库中..." : "准备就绪");
    };
    // A false result alone is not a refusal: if a summary was shown, the run did take place and
    // the list is cleared below.
    const bool refused = !dbops::mywriteFileToDB(c, m_filePaths, folderId, projectId, dialogue) && !summarised;
    // Set again here, so the status is right even if the last writing callback did not reset it.
    SetDlgItemText(IDC_STATUS, "准备就绪");
    // A refusal before anything was written keeps the list for another try.
    if (refused) return;
    fileList(*this).DeleteAllItems();
    m_filePaths.clear();
    m_fileCount = 0;
    showCount();
}

}  // namespace folio
