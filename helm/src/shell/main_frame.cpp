/*
 * Builds the main window around the project tree, the project form and the statistics view, routes
 * menu commands to them or to modal dialogs, and enables each command by the user's rights.
 * LoadFrame sets the order: window placement, menu, toolbar, views, then command handlers and
 * update rules. The views find each other through pointers published in theApp, and the current
 * project is shared there as an id, -1 for none. Answers about rights are remembered in m_rights
 * and read again once helm::CommandsDone() has moved on.
 */
#include "shell/main_frame.h"

#include <climits>

#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QVariant>

#include "admin/catalog_reach.h"
#include "admin/db_connection.h"
#include "admin/lookups.h"
#include "admin/system_settings.h"
#include "adodb/adodb.h"
#include "dataaccess/connection_settings.h"
#include "people/department_dlg.h"
#include "people/rights.h"
#include "people/role_manage_dlg.h"
#include "people/specialty_dlg.h"
#include "projects/drawing_export_dlg.h"
#include "projects/stamp_attr_value_dlg.h"
#include "projects/stamp_template_dlg.h"
#include "reference/dictionary_dlg.h"
#include "reference/drawing_type_dlg.h"
#include "reference/redline_text_dlg.h"
#include "reference/std_layer_dlg.h"
#include "shell/helm_app.h"
#include "shell/resource.h"
#include "statistics/output_stat_dlg.h"
#include "statistics/plot_stat_dlg.h"
#include "statistics/sys_stat_sheet.h"
#include "ui/app.h"
#include "ui/help.h"
#include "ui/message_box.h"

namespace helmapp {

using helm::g_sysSettings;
namespace rights = helm::rights;

namespace {
// The default for a missing coordinate has to be a number no window position takes: 0 is a real
// position, and so are negative ones on a screen left of the main one.
constexpr int kUnset = INT_MIN;
constexpr const char* kWindow = "Window";
constexpr const char* kLeftPane = "HelmLeftViewHeight";
constexpr const char* kPlanPane = "HelmPlanViewHeight";
constexpr const char* kNoProject = "请选择一个工程!";
}  // namespace

CMainFrame::CMainFrame(int templateId) : m_nTemplateId(templateId) {}
CMainFrame::~CMainFrame() = default;

// Static so that code without a frame pointer, such as the tree's report source, can reach the
// form. Null until the frame is registered with theApp and OnCreateClient has made the form, so
// callers check it.
CHelmView* CMainFrame::GetProjectFormView() {
    CMainFrame* frame = theApp.GetMainFrame();
    return frame ? frame->m_pHelmView.get() : nullptr;
}

// The order matters: OnCreateClient divides the window height that PreCreateWindow has set, and
// the handlers are mapped once the views exist. A failed step returns false and leaves the later
// ones undone.
bool CMainFrame::LoadFrame(CHelmDoc* doc) {
    PreCreateWindow();
    LoadMenu(MainMenu(m_nTemplateId));
    if (!OnCreate()) return false;
    if (!OnCreateClient(doc)) return false;
    mapCommands();
    mapUpdateRules();
    return true;
}

// Restores the placement that OnClose stored, under the same keys, and loads the two lookup lists
// while no view has been created yet.
void CMainFrame::PreCreateWindow() {
    int x0 = ui::GetProfileInt(kWindow, "x0", kUnset);
    int y0 = ui::GetProfileInt(kWindow, "y0", kUnset);
    int cx = ui::GetProfileInt(kWindow, "cx", 500);
    int cy = ui::GetProfileInt(kWindow, "cy", 400);
    QMainWindow* w = mainWindow();
    // Without a stored position the window system places the window.
    if (x0 == kUnset || y0 == kUnset) {
        // One missing coordinate is enough to drop the other. Only the size is applied, and the
        // position is read back so that m_rcRestored gets real numbers instead of kUnset.
        w->resize(cx, cy);
        x0 = w->x();
        y0 = w->y();
    } else {
        w->setGeometry(x0, y0, cx, cy);
    }
    // Kept as left, top, right, bottom: a 500 by 400 window at 100, 50 gives 100, 50, 600, 450.
    m_rcRestored = {x0, y0, x0 + cx, y0 + cy};
    LoadSpecialities();
    LoadWorkStages();
}

void CMainFrame::LoadWorkStages() {
    // Cleared before the query, so a failed read leaves an empty list, not an outdated one.
    m_arrWorkStages.clear();
    std::vector<std::string> values;
    if (!helm::g_dbConnection.GetFieldsValues(2, "SELECT [ID], [Name] FROM [WStage] ORDER BY [ID]", values))
        return;
    // The values arrive flat as ID, Name, ID, Name: six values make three entries, at i = 0, 2 and
    // 4. Testing i + 1 keeps an unpaired last value from being read past the end.
    for (size_t i = 0; i + 1 < values.size(); i += 2)
        m_arrWorkStages.push_back({std::atoi(values[i].c_str()), values[i + 1]});
}

void CMainFrame::LoadSpecialities() {
    m_arrSpecialities.clear();
    std::vector<std::string> values;
    if (!helm::g_dbConnection.GetFieldsValues(2, "SELECT [ID], [Name] FROM [Specialities]", values))
        return;
    // The same flat pairs as in LoadWorkStages, but without a fixed order, since the query has no
    // ORDER BY. GetSpecialityName searches by id and does not depend on it.
    for (size_t i = 0; i + 1 < values.size(); i += 2)
        m_arrSpecialities.push_back({std::atoi(values[i].c_str()), values[i + 1]});
}

void CMainFrame::GetSpecialityName(int id, std::string& name) const {
    // An unknown id therefore gives an empty name, never what the caller's string held before.
    name.clear();
    for (const IdNameEntry& e : m_arrSpecialities)
        if (e.id == id) {
            name = e.name;
            return;
        }
}

bool CMainFrame::OnCreate() {
    QStyle* style = QApplication::style();
    const std::map<int, QIcon> icons = {
        {ID_PROJECT_ADD, style->standardIcon(QStyle::SP_FileDialogNewFolder)},
        {ID_PROJECT_STATUS, style->standardIcon(QStyle::SP_BrowserReload)},
        {ID_PROJECT_DELETE, style->standardIcon(QStyle::SP_TrashIcon)},
        {ID_PROJECT_QUERY, style->standardIcon(QStyle::SP_FileDialogContentsView)},
        {ID_PROJECT_REFRESH, style->standardIcon(QStyle::SP_BrowserReload)},
        {ID_PRINT_PROJECT, style->standardIcon(QStyle::SP_FileDialogDetailedView)},
        {ID_USER_MANAGE, style->standardIcon(QStyle::SP_DirHomeIcon)},
        {ID_PROJECT_ROLE, style->standardIcon(QStyle::SP_FileDialogListView)},
        {ID_APP_ABOUT, style->standardIcon(QStyle::SP_MessageBoxInformation)},
        {ID_CONTEXT_HELP, style->standardIcon(QStyle::SP_TitleBarContextHelpButton)},
    };
    CreateToolBar(ToolbarButtons(), icons);
    SetStatusText(ID_PROJECT_REFRESH, "刷新项目\n刷新项目");
    SetStatusText(ID_CONTEXT_HELP, "\n帮助");
    SetStatusText(ID_DATA_BACKUP, "对系统数据进行备份与还原");
    CreateStatusBar({ui::ID_SEPARATOR, ui::ID_INDICATOR_CAPS, ui::ID_INDICATOR_NUM,
                     ui::ID_INDICATOR_SCRL});
    SetIdleMessage("进行中的项目");
    // Only the full menu's template carries accelerators.
    if (m_nTemplateId == IDR_MAINFRAME) {
        QMainWindow* w = mainWindow();
        // The shortcut is a child of the window and is deleted with it. It holds a command id and
        // not a handler, because mapCommands runs only after OnCreate has returned.
        auto bind = [this, w](QKeySequence key, int id) {
            auto* sc = new QShortcut(key, w);
            QObject::connect(sc, &QShortcut::activated, w, [this, id] { OnCmdMsg(id); });
        };
        // F1 opens the general help topic; with Shift it opens the topic for what the help hit
        // test finds.
        bind(QKeySequence(Qt::Key_F1), ID_HELP);
        bind(QKeySequence(Qt::SHIFT | Qt::Key_F1), ID_CONTEXT_HELP);
    }
    // Found by a later start of the program that brings this window forward.
    mainWindow()->setProperty(ui::AppName().c_str(), 1);
    return true;
}

bool CMainFrame::OnCreateClient(CHelmDoc* doc) {
    // Two splitters are nested: the outer one has the tree in column 0, and its column 1 holds the
    // inner one, with the form above the statistics view.
    if (!m_wndSplitter.CreateStatic(mainWindow(), 1, 2)) return false;
    m_pLeftView = std::make_unique<CLeftView>(doc);
    if (!m_pLeftView->Create(nullptr) || !m_wndSplitter.SetPane(0, 0, m_pLeftView->widget())) {
        m_pLeftView.reset();
        return false;
    }
    // The width is the one OnClose stored from the tree's client area; 200 serves the first run.
    m_wndSplitter.SetColumnInfo(0, ui::GetProfileInt(kLeftPane, "x_size", 200));
    if (!m_wndSplitter2.CreateStatic(m_wndSplitter, 0, 1, 2, 1)) return false;

    const int h = mainWindow()->height();
    const int y = ui::GetProfileInt(kPlanPane, "y_size", 0);
    m_pHelmView = std::make_unique<CHelmView>(doc);
    m_pView2 = std::make_unique<CHelmView2>(doc);
    // Evaluated left to right and stopped at the first failure, so no pane is set from a view
    // whose Create failed.
    if (!m_pHelmView->Create(nullptr) || !m_pView2->Create(nullptr) ||
        !m_wndSplitter2.SetPane(0, 0, m_pHelmView->widget()) ||
        !m_wndSplitter2.SetPane(1, 0, m_pView2->widget())) {
        // theApp has not been given these pointers yet, so dropping the views here leaves nothing
        // there pointing at them.
        m_pHelmView.reset();
        m_pView2.reset();
        m_pLeftView.reset();
        return false;
    }
    // A stored height of 0 means none was kept. In a window 400 high the form then gets 280 and
    // the statistics 120; a stored 250 gives 250 and 150.
    if (y != 0) {
        m_wndSplitter2.SetRowInfo(0, y);
        m_wndSplitter2.SetRowInfo(1, h - y);
    } else {
        m_wndSplitter2.SetRowInfo(0, h / 2 + 80);
        m_wndSplitter2.SetRowInfo(1, h / 2 - 80);
    }
    // As the window grows, the last pane takes the room; the others keep their size.
    if (auto* outer = qobject_cast<QSplitter*>(m_wndSplitter.widget())) {
        // Factor 0 keeps the tree's width while column 1 absorbs the change; the inner splitter
        // does the same with the form's height and the statistics view.
        outer->setStretchFactor(0, 0);
        outer->setStretchFactor(1, 1);
    }
    if (auto* inner = qobject_cast<QSplitter*>(m_wndSplitter2.widget())) {
        inner->setStretchFactor(0, 0);
        inner->setStretchFactor(1, 1);
    }
    SetClient(m_wndSplitter.widget());
    // Must come before the initial updates: the tree's OnInitialUpdate loads the user lists and
    // queries the projects through theApp.m_pHelmView, and with a null pointer there it would stay
    // empty.
    theApp.m_pLeftView = m_pLeftView.get();
    theApp.m_pHelmView = m_pHelmView.get();
    SetActiveView(m_pLeftView.get());
    m_wndSplitter2.RecalcLayout();
    m_pLeftView->OnInitialUpdate();
    m_pHelmView->OnInitialUpdate();
    m_pView2->OnInitialUpdate();
    return true;
}

void CMainFrame::RecalcLayout() {
    // Outer before inner, because the inner splitter lives in a column of the outer one and takes
    // its room from it.
    m_wndSplitter.RecalcLayout();
    m_wndSplitter2.RecalcLayout();
}

void CMainFrame::OnClose() {
    // The pane sizes are written even when the window is minimised; only the window's own
    // placement depends on that test. PreCreateWindow and OnCreateClient read these keys at the
    // next start.
    if (m_pHelmView && m_pHelmView->widget())
        ui::WriteProfileInt(kPlanPane, "y_size", m_pHelmView->GetClientRect().Height());
    if (m_pLeftView && m_pLeftView->widget())
        ui::WriteProfileInt(kLeftPane, "x_size", m_pLeftView->GetClientRect().Width());
    // A minimised window keeps the placement of the last normal run.
    if (!IsIconic()) {
        // QWidget::geometry() leaves out the window's title bar and border, and setGeometry()
        // expects the same, so a window does not creep across the screen from one run to the next.
        const QRect g = mainWindow()->geometry();
        ui::WriteProfileInt(kWindow, "cx", g.width());
        ui::WriteProfileInt(kWindow, "cy", g.height());
        ui::WriteProfileInt(kWindow, "x0", g.x());
        ui::WriteProfileInt(kWindow, "y0", g.y());
    }
    // Setting an invalid QVariant removes the dynamic property that OnCreate added, so a closing
    // window no longer carries the mark.
    mainWindow()->setProperty(ui::AppName().c_str(), QVariant());
}

void CMainFrame::WinHelp(unsigned data, unsigned) {
    // The value passed in is mapped to a help context number first; the fixed help commands pass
    // 0, context help passes its hit-test result. The second parameter is not used.
    ui::ShowHelp(theApp.m_strHelpPath, std::to_string(HelpContextFor(data)));
}

// --- commands ------------------------------------------------------------------

void CMainFrame::mapCommands() {
    // Pairs a command id with a member function that takes and returns nothing. A new command
    // needs its entry here, and one in mapUpdateRules if a right is to govern it.
    const std::vector<std::pair<int, void (CMainFrame::*)()>> table = {
        {ID_DATA_BACKUP, &CMainFrame::OnDataBackup},
        {ID_DRAWING_EXPORT, &CMainFrame::OnDrawingExport},
        {ID_PROJECT_STAT, &CMainFrame::OnProjectStat},
        {ID_SYSTEM_STAT, &CMainFrame::OnSystemStat},
        {ID_SYSTEM_LOG, &CMainFrame::OnSystemLog},
        {ID_BORROW_LOG, &CMainFrame::OnBorrowLog},
        {ID_PROJECT_LOG, &CMainFrame::OnProjectLog},
        {ID_SYSTEM_OPTION, &CMainFrame::OnSystemOption},
        {ID_USER_MANAGE, &CMainFrame::OnUserManage},
        {ID_PROJECT_ROLE, &CMainFrame::OnProjectRoleManage},
        {ID_DEPARTMENT, &CMainFrame::OnDepartmentManage},
        {ID_SPECIALTY, &CMainFrame::OnSpecialtyManage},
        {ID_PROJECT_TYPE, &CMainFrame::OnProjectTypeManage},
        {ID_BASE_TYPE, &CMainFrame::OnBaseTypeManage},
        {ID_STRUCT_TYPE, &CMainFrame::OnStructTypeManage},
        {ID_STAMP_TEMPLATE, &CMainFrame::OnStampTemplateManage},
        {ID_ROLE_GROUP, &CMainFrame::OnRoleGroupManage},
        {ID_ROLE_MANAGE, &CMainFrame::OnRoleManage},
        {ID_STAMP_ATTR_VALUE, &CMainFrame::OnStampAttrValue},
        {ID_FILE_STATE, &CMainFrame::OnFileStateManage},
        {ID_STD_LAYER, &CMainFrame::OnStdLayerManage},
        {ID_REDLINE_TEXT, &CMainFrame::OnRedlineTextManage},
        {ID_DRAWING_TYPE, &CMainFrame::OnDrawingTypeManage},
        {ID_PROJECT_ADD, &CMainFrame::OnProjectAdd},
        {ID_PROJECT_STATUS, &CMainFrame::OnProjectStatus},
        {ID_PROJECT_DELETE, &CMainFrame::OnProjectDelete},
        {ID_PROJECT_RIGHTS, &CMainFrame::OnProjectRights},
        {ID_PROJECT_PLAN, &CMainFrame::OnProjectPlan},
        {ID_PROJECT_QUERY, &CMainFrame::OnProjectQuery},
        {ID_PROJECT_REFRESH, &CMainFrame::OnProjectRefresh},
        {ID_PRINT_PROJECT, &CMainFrame::OnPrintProjectInfo},
        {ID_OUTPUT_STAT, &CMainFrame::OnOutputStat},
        {ID_PLOT_STAT, &CMainFrame::OnPlotStat},
        {ID_SERVER_LIST, &CMainFrame::OnServerList},
        {ID_MOVE_OUT, &CMainFrame::OnMoveOut},
        {ID_PROJECT_IMPORT, &CMainFrame::OnProjectImport},
    };
    // The handler is copied into the lambda as h: a structured binding cannot be captured directly
    // in C++17, and the copy outlives the local table.
    for (const auto& [id, handler] : table) OnCommand(id, [this, h = handler] { (this->*h)(); });
    OnCommand(ID_APP_ABOUT, [] { theApp.OnAppAbout(); });
    OnCommand(ID_HELP_FINDER, [this] { WinHelp(0, 0); });
    OnCommand(ID_DEFAULT_HELP, [this] { WinHelp(0, 0); });
    OnCommand(ID_HELP, [this] { WinHelp(0, 0); });
    // The hit test runs when the command arrives, not when it is mapped, so the topic follows what
    // is being pointed at then.
    OnCommand(ID_CONTEXT_HELP, [this] { WinHelp(OnHelpHitTest(), 0); });
}

// The menu's rule alone would let a stale menu or a shortcut through: the
// command checks the right itself.
void CMainFrame::OnDrawingExport() {
    // Taken before the right is read, so that ToldCatalogLost can tell a failure of this read from
    // earlier ones.
    const uint64_t mark = helm::FailureMark();
    if (helm::checkUserRight(g_sysSettings.m_nUserId, rights::kDrawingExport) < 1) {
        // A right that could not be read for the lost catalog is told.
        helm::ToldCatalogLost(mark);
        return;
    }
    CDrawingExportDlg dlg;
    dlg.DoModal();
}

void CMainFrame::OnProjectStat() {
    // The flag is whatever the update rule of ID_PROJECT_STAT last set, so the scope of the sheet
    // is decided there and not here.
    CPropSysStat sheet("项目统计", nullptr, 0, m_bProjectStatAll);
    sheet.DoModal();
}

void CMainFrame::OnSystemStat() {
    // Passes a fixed false, so unlike OnProjectStat it does not depend on an update rule having
    // run.
    CPropSysStat sheet("系统统计", nullptr, 0, false);
    sheet.DoModal();
}

void CMainFrame::OnOutputStat() {
    COutputStatDlg dlg;
    dlg.DoModal();
}

void CMainFrame::OnPlotStat() {
    CPlotStatDlg dlg;
    dlg.DoModal();
}

void CMainFrame::OnProjectTypeManage() {
    // The dialog can live on the stack, here and in the handlers below, because DoModal returns
    // only once it is closed.
    CProjectTypeDlg dlg;
    dlg.DoModal();
}
void CMainFrame::OnBaseTypeManage() {
    CBaseTypeDlg dlg;
    dlg.DoModal();
}
void CMainFrame::OnStructTypeManage() {
    CStructTypeDlg dlg;
    dlg.DoModal();
}
void CMainFrame::OnFileStateManage() {
    CFileStateDlg dlg;
    dlg.DoModal();
}
void CMainFrame::OnDrawingTypeManage() {
    CDrawingTypeDlg dlg;
    dlg.DoModal();
}
void CMainFrame::OnStdLayerManage() {
    CStdLayerDlg dlg;
    dlg.DoModal();
}
void CMainFrame::OnRedlineTextManage() {
    CRedlineTextDlg dlg;
    dlg.DoModal();
}
void CMainFrame::OnRoleGroupManage() {
    CRoleGroupDlg dlg;
    dlg.DoModal();
}
void CMainFrame::OnRoleManage() {
    CRoleManageDlg dlg;
    dlg.DoModal();
}

// --- departments, specialities and title-block settings ---
void CMainFrame::OnDepartmentManage() {
    CDepartmentDlg dlg;
    dlg.DoModal();
}
void CMainFrame::OnSpecialtyManage() {
    CSpecialtyDlg dlg;
    dlg.DoModal();
}
void CMainFrame::OnStampTemplateManage() {
    CStampTemplateDlg dlg;
    dlg.DoModal();
}
void CMainFrame::OnStampAttrValue() {
    CStampAttrValueDlg dlg;
    dlg.DoModal();
}

// The views own these; the frame hands them on.
void CMainFrame::OnProjectLog() {
    if (theApp.m_pHelmView) theApp.m_pHelmView->ShowProjectLog();
}
void CMainFrame::OnUserManage() {
    if (theApp.m_pHelmView) theApp.m_pHelmView->OnUserManage();
}
void CMainFrame::OnProjectRoleManage() {
    if (theApp.m_pHelmView) theApp.m_pHelmView->OnProjectRoleManage();
}
void CMainFrame::OnProjectStatus() {
    // Goes straight to the form. The tree's own menu runs CLeftView::OnProjectStatus instead,
    // which also offers to apply the change to sub-projects.
    if (theApp.m_pHelmView) theApp.m_pHelmView->OnProjectStatus();
}
void CMainFrame::OnProjectQuery() {
    if (theApp.m_pHelmView) theApp.m_pHelmView->OnProjectQuery();
}
void CMainFrame::OnProjectDelete() {
    // Deletion belongs to the tree, so this command, the tree's menu and its Delete key all end in
    // OnDeleteProject.
    if (theApp.m_pLeftView) theApp.m_pLeftView->OnDeleteProject();
}
void CMainFrame::OnProjectRefresh() {
    // FillProjectTree selects the current project's item again and leaves m_nCurProjectId alone,
    // so the id handed to the form below is still the one shown before the refresh.
    if (theApp.m_pLeftView) theApp.m_pLeftView->FillProjectTree();
    // The form too shows its project as stored, unless it holds member
    // changes not yet saved.
    if (theApp.m_pHelmView) theApp.m_pHelmView->ShowStoredProject(theApp.m_nCurProjectId);
}
void CMainFrame::OnPrintProjectInfo() {
    if (theApp.m_pLeftView) theApp.m_pLeftView->OnPrintProjectInfo();
}

void CMainFrame::OnProjectAdd() {
    if (m_pHelmView) m_pHelmView->OnProjectAdd();
}

void CMainFrame::OnProjectRights() {
    // Says why nothing happens when no project is current, where the tree's handlers for modify,
    // log and print return silently.
    if (theApp.m_nCurProjectId == -1) {
        ui::AfxMessageBox(kNoProject);
        return;
    }
    if (m_pHelmView) m_pHelmView->OnProjectRights();
}

void CMainFrame::OnProjectPlan() {
    if (theApp.m_nCurProjectId == -1) {
        ui::AfxMessageBox(kNoProject);
        return;
    }
    if (m_pHelmView) m_pHelmView->OnProjectPlan();
}

// --- update rules --------------------------------------------------------------

namespace {
// What a remembered value answers, besides the user.
enum Asked { kManager, kUserRights, kProjectRight, kCreator };
}  // namespace

// Answers a rights question from memory when it can, since update rules ask the same ones
// repeatedly. The key is question, user, project and right, with 0 in places that do not apply;
// read is called only when there is no fresh answer.
int CMainFrame::remembered(std::array<int, 4> key, const std::function<int()>& read) const {
    // A changed command count makes every answer suspect. The entries are marked stale rather than
    // erased, because an old value is still needed if the new read fails.
    if (m_rightsAt != helm::CommandsDone()) {
        m_rightsAt = helm::CommandsDone();
        for (auto& [k, r] : m_rights) r.fresh = false;
    }
    auto it = m_rights.find(key);
    if (it != m_rights.end() && it->second.fresh) return it->second.value;
    // Has to precede read(), since the test below looks for trouble that arose after the mark.
    const uint64_t mark = adodb::FailureMark();
    const int value = read();
    // An answer read while the catalog was busy or lost is not stored, so the next question reads
    // again. Meanwhile the old value stands: a remembered 1 stays 1 even if this read gave -1, and
    // commands do not grey out over a short outage. With no old value the doubtful one is
    // returned.
    if (adodb::BusySince(mark) || dataaccess::MainCatalogLostSince(mark)) return it != m_rights.end() ? it->second.value : value;
    m_rights[key] = {value, true};
    return value;
}

bool CMainFrame::isSystemManager() const {
    const int user = g_sysSettings.m_nUserId;
    // Only an exact 1 makes a manager; a failed read with another value counts as no.
    return remembered({kManager, user, 0, 0}, [user] { return helm::IsSysManager(user); }) == 1;
}

// Gives 1 for held, 0 for not held and -1 when the rights could not be read. Callers test for at
// least 1, so an unread right disables a command just as a missing one does.
int CMainFrame::userRight(int right) const {
    const int user = g_sysSettings.m_nUserId;
    // A system manager holds every right; anyone else's rights are one
    // remembered read for all the rules.
    if (isSystemManager()) return 1;
    // The right is left out of the key because one read fetches the user's whole set. m_rights
    // remembers only how the read went; the ids themselves are in m_rightIds.
    const int read = remembered({kUserRights, user, 0, 0}, [this, user] {
        std::set<int> ids;
        const int r = helm::UserRightIds(user, ids);
        // Replaced only by a successful read. When remembered() falls back on an earlier 1, the
        // set that belongs to it is therefore still here.
        if (r == 1) m_rightIds[user] = std::move(ids);
        return r;
    });
    if (read < 0) return -1;
    return m_rightIds[user].count(right) ? 1 : 0;
}

// Takes the manager answer from a caller that already has it, which saves isSystemManager its next
// read. Values other than 1 are stored as 0.
void CMainFrame::RememberStanding(int isManager) {
    // Ageing comes first: otherwise the next call of remembered() would see the old count and mark
    // the entry stored below as stale at once.
    if (m_rightsAt != helm::CommandsDone()) {
        m_rightsAt = helm::CommandsDone();
        for (auto& [k, r] : m_rights) r.fresh = false;
    }
    m_rights[{kManager, g_sysSettings.m_nUserId, 0, 0}] = {isManager == 1 ? 1 : 0, true};
}

// The project's own word on a right: 1 grants it, -1 refuses it, 0 leaves it to the user's rights.
// Each project and right has its own entry, so changing the current project cannot bring up
// another one's answer.
int CMainFrame::projectRight(int project, int right) const {
    const int user = g_sysSettings.m_nUserId;
    return remembered({kProjectRight, user, project, right},
                      [=] { return helm::checkPrjFunRight(project, user, right); });
}

void CMainFrame::ruleRight(ui::CmdUI& ui, int right) const { ui.Enable(userRight(right) >= 1); }

// The project outranks the user: a user right of 1 with -1 from the project gives off, 0 with 1
// gives on, and a project answer of 0 keeps the user's. Without a current project the user's right
// decides alone. PrepareContextMenu applies the same precedence in byProject.
void CMainFrame::ruleA(ui::CmdUI& ui, int right) const {
    if (isSystemManager()) {
        ui.Enable(true);
        return;
    }
    bool on = userRight(right) >= 1;
    if (theApp.m_nCurProjectId != -1) {
        const int r = projectRight(theApp.m_nCurProjectId, right);
        if (r == -1) on = false;
        else if (r == 1) on = true;
    }
    ui.Enable(on);
}

// Needs a current project, and then either grant is enough. A refusal does not win here: a user
// right of 1 with -1 from the project is on, where ruleA would turn it off. The project is asked
// only if the user's right is missing.
void CMainFrame::ruleB(ui::CmdUI& ui, int right) const {
    if (isSystemManager()) {
        ui.Enable(true);
        return;
    }
    const int project = theApp.m_nCurProjectId;
    ui.Enable(project != -1 && (userRight(right) >= 1 || projectRight(project, right) >= 1));
}

void CMainFrame::mapUpdateRules() {
    // These commands depend on the user's right alone, whichever project is current. Drawing types
    // are not listed, although they share a right with the redline texts, because their rule may
    // also remove the menu item.
    const std::vector<std::pair<int, int>> byRight = {
        {ID_DRAWING_EXPORT, rights::kDrawingExport},
        {ID_SYSTEM_STAT, rights::kSystemStatistics},
        {ID_SYSTEM_LOG, rights::kSystemLog},
        {ID_BORROW_LOG, rights::kBorrowLog},
        {ID_PROJECT_LOG, rights::kProjectLog},
        {ID_SYSTEM_OPTION, rights::kSystemOptions},
        {ID_USER_MANAGE, rights::kUserManage},
        {ID_PROJECT_ROLE, rights::kProjectRoleManage},
        {ID_DEPARTMENT, rights::kDepartmentManage},
        {ID_SPECIALTY, rights::kSpecialityManage},
        {ID_PROJECT_TYPE, rights::kProjectTypeManage},
        {ID_BASE_TYPE, rights::kBaseTypeManage},
        {ID_STRUCT_TYPE, rights::kStructTypeManage},
        {ID_STAMP_TEMPLATE, rights::kStampTemplateManage},
        {ID_ROLE_GROUP, rights::kRoleGroupManage},
        {ID_ROLE_MANAGE, rights::kRoleManage},
        {ID_STAMP_ATTR_VALUE, rights::kStampAttrValues},
        {ID_FILE_STATE, rights::kFileStateManage},
        {ID_STD_LAYER, rights::kStdLayerManage},
        {ID_REDLINE_TEXT, rights::kRedlineAndDrawingTypes},
        {ID_PROJECT_ADD, rights::kProjectAdd},
        {ID_PROJECT_QUERY, rights::kProjectQuery},
        {ID_OUTPUT_STAT, rights::kOutputStatistics},
        {ID_SERVER_LIST, rights::kServerAddressUpdate},
    };
    for (auto [id, right] : byRight)
        OnUpdateCommandUI(id, [this, r = right](ui::CmdUI& ui) { ruleRight(ui, r); });
    // For these the current project can grant or refuse what the user's rights say, so they go
    // through ruleA.
    const std::vector<std::pair<int, int>> byRuleA = {
        {ID_PROJECT_STATUS, rights::kProjectStatus},
        {ID_PROJECT_DELETE, rights::kProjectDelete},
        {ID_PROJECT_MODIFY, rights::kProjectModify},
        {ID_PROJECT_RIGHTS, rights::kProjectRights},
    };
    for (auto [id, right] : byRuleA)
        OnUpdateCommandUI(id, [this, r = right](ui::CmdUI& ui) { ruleA(ui, r); });
    OnUpdateCommandUI(ID_DESIGN_FEE, [this](ui::CmdUI& ui) { ruleB(ui, rights::kDesignFee); });
    OnUpdateCommandUI(ID_PROJECT_PLAN, [this](ui::CmdUI& ui) { ruleB(ui, rights::kProjectPlan); });
    OnUpdateCommandUI(ID_PLOT_STAT, [](ui::CmdUI& ui) { ui.Enable(true); });
    // The backup sheet replaces the whole catalog: a system manager's command.
    OnUpdateCommandUI(ID_DATA_BACKUP, [this](ui::CmdUI& ui) { ui.Enable(isSystemManager()); });

    OnUpdateCommandUI(ID_DRAWING_TYPE, [this](ui::CmdUI& ui) {
        ruleRight(ui, rights::kRedlineAndDrawingTypes);
        // A menu's rule, run when the menu opens (never while idle): the
        // setting is read as it stands. A read that failed (the catalog
        // away) says nothing of the setting: the item stays.
        const uint64_t mark = helm::FailureMark();
        // Both conditions are needed: a 0 counts as the setting only if the failure mark did not
        // move during the read.
        if (helm::IsDisPlayPaperSty() == 0 && helm::FailureMark() == mark)
            GetMenu().DeleteMenu(ID_DRAWING_TYPE, ui::MF_BYCOMMAND);
    });
    OnUpdateCommandUI(ID_PROJECT_STAT, [this](ui::CmdUI& ui) {
        const int user = g_sysSettings.m_nUserId;
        // The wider right is tested first, so someone who holds it and also passes the creator
        // check gets the full scope. An unreadable right, -1, falls through to the creator check.
        // The flag set here is what OnProjectStat hands to its sheet.
        if (userRight(rights::kProjectStatistics) >= 1) {
            m_bProjectStatAll = true;
            ui.Enable(true);
        } else if (remembered({kCreator, user, 0, 0}, [user] { return helm::checkProjCreater(user); }) >= 1) {
            m_bProjectStatAll = false;
            ui.Enable(true);
        } else {
            ui.Enable(false);
        }
    });
}

}  // namespace helmapp
