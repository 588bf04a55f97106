/*
 * Takes the administration program from the single-instance claim through catalog connection,
 * login and right check to the shown main window, and takes it down again. InitInstance runs the
 * steps in order and returns false when one cannot be completed; only a failed verification offers
 * another login. The user id it settles on goes into g_sysSettings, while the user's standing is
 * passed on to the right check, the menu cut and the frame.
 */
#include "shell/helm_app.h"

#include <cstdio>

#include <QApplication>
#include <QMainWindow>

#include "admin/catalog_reach.h"
#include "admin/db_connection.h"
#include "admin/lookups.h"
#include "admin/storage_servers.h"
#include "admin/system_settings.h"
#include "people/rights.h"
#include "shell/about_dlg.h"
#include "shell/login_dlg.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "ui/app.h"
#include "ui/crash_handler.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace helmapp {

using helm::g_sysSettings;

const char* const g_priorityTitles[3] = {"一般人员", "项目管理员", "系统管理员"};

namespace {
// Also the name of the widget property by which BringForward finds the window to raise, so the
// code that sets the property must use the same text.
constexpr const char* kAppName = "Helmdesk";
}  // namespace

// A global, normally constructed before main runs, so the constructor only names the instance and
// the Qt work waits for InitInstance.
CHelmApp theApp;

CHelmApp::CHelmApp() : m_instance(kAppName) {}
CHelmApp::~CHelmApp() = default;

void CHelmApp::OnAppAbout() {
    CAboutDlg dlg;
    dlg.DoModal();
}

int CHelmApp::runLogin() {
    CLoginDlg dlg(nullptr);
    if (dlg.DoModal() != ui::IDOK) return -1;
    return dlg.m_nUserId;
}

bool CHelmApp::InitInstance() {
    ui::SetAppName(kAppName);
    ui::EnsureApplication();

    if (!m_instance.Acquire()) {
        // Said on the terminal, as the second start has no window to say it in.
        if (m_instance.SignalFirst())
            std::printf("Helmdesk 已在此显示器上运行，已将它的窗口提到前面。\n");
        else
            std::fprintf(stderr, "Helmdesk 已在此显示器上运行，但它没有应答。\n");
        // stdout may be buffered, so the message is pushed out before this start gives up.
        std::fflush(stdout);
        return false;
    }
    m_instance.Listen([this] { BringForward(); });

    m_hCrashReport = ui::InstallCrashHandler(kAppName);

    ui::SetRegistryKey("Helm Applications");

    const int templateId = InstallationTemplateId();

    helm::WatchCatalogReach();
    if (!helm::g_dbConnection.Create()) {
        ui::AfxMessageBox("ADO 对象创建失败！程序将退出。", ui::MB_ICONINFORMATION);
        return false;
    }

    g_sysSettings.m_nUserId = helm::ReadUID();
    if (g_sysSettings.m_nUserId <= 0) {
        const int id = runLogin();
        if (id < 0) return false;
        g_sysSettings.m_nUserId = id;
    } else {
        // A remembered user's specialty may have changed since the login; the
        // stamp module files check-ins under the one stored here.
        WriteUserSpecialty(g_sysSettings.m_nUserId);
    }
    // The standing is read once for the start: the right to run the
    // program, the menu's cut and the first state of the commands ask it.
    int manager = helm::IsSysManager(g_sysSettings.m_nUserId);
    if (helm::checkUserRightAs(g_sysSettings.m_nUserId, helm::rights::kRunProgram, manager) < 1) return false;

    while (!g_sysSettings.VerifyUser()) {
        if (ui::AfxMessageBox("对不起,系统验证失败!是否重新登录?", ui::MB_YESNO) != ui::IDYES)
            return false;
        const int id = runLogin();
        if (id < 0) return false;
        g_sysSettings.m_nUserId = id;
        // Another user may have logged in, so the standing is read again. If the first had 1 and
        // the second has 0, a kept value would leave the second the manager's menu.
        manager = helm::IsSysManager(id);
        if (helm::checkUserRightAs(id, helm::rights::kRunProgram, manager) < 1) return false;
    }

    m_strTitle = "Zunro管理工具(当前用户: " + g_sysSettings.m_strUserName + ")";

    if (!processShellCommand(templateId)) return false;
    // Needs the frame that processShellCommand has just created.
    cutMenu(manager);

    CMainFrame& frame = *m_pMainFrame;
    frame.RememberStanding(manager);
    const ui::Rect& r = frame.restoredRect();
    // Set before the window is shown maximized, so that restoring it later returns to this
    // rectangle.
    frame.mainWindow()->setGeometry(r.left, r.top, r.Width(), r.Height());
    frame.SetTitle(m_strTitle);
    frame.Show(ui::SW_SHOWMAXIMIZED);
    frame.UpdateCommandUI();

    g_sysSettings.LoadConfig();
    std::string folder;
    helm::GetAppDir(folder);
    m_strHelpPath = folder + "Zunro.hlp";
    return true;
}

bool CHelmApp::processShellCommand(int templateId) {
    m_pDocument = std::make_unique<CHelmDoc>();
    if (!m_pDocument->OnNewDocument()) return false;
    m_pMainFrame = std::make_unique<CMainFrame>(templateId);
    if (!m_pMainFrame->LoadFrame(m_pDocument.get())) {
        m_pMainFrame.reset();
        return false;
    }
    return true;
}

void CHelmApp::cutMenu(int isManager) {
    ui::Menu bar = m_pMainFrame->GetMenu();
    if (isManager != 1) {
        // Positions count from 0, so this removes the fourth menu; the one at position 1, used
        // below, does not shift.
        bar.DeleteMenu(3, ui::MF_BYPOSITION);
    } else if (helm::hasLinkDataBase() == 0) {
        bar.EnableMenuItem(ID_SERVER_LIST, ui::MF_GRAYED);
    }
    if (helm::isHaveSchedualeItem() == 0) bar.GetSubMenu(1).DeleteMenu(5, ui::MF_BYPOSITION);
}

void CHelmApp::BringForward() {
    ++m_nRaised;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->property(kAppName).isValid()) continue;
        if (w->isMinimized()) w->showNormal();
        w->raise();
        w->activateWindow();
        // An open modal dialog blocks the main window, so it is raised last to end up on top.
        if (QWidget* popup = QApplication::activeModalWidget()) {
            popup->raise();
            popup->activateWindow();
        }
        return;
    }
}

// The order matters: watching stops before the connection goes, the raw view pointers are cleared
// before the frame is destroyed, and the frame goes before the document it was given. The instance
// is released last, so a new start cannot claim it during the teardown.
int CHelmApp::ExitInstance() {
    helm::StopWatching();
    helm::g_dbConnection.Destroy();
    m_pLeftView = nullptr;
    m_pHelmView = nullptr;
    m_pMainFrame.reset();
    m_pDocument.reset();
    m_instance.Release();
    return 0;
}

}  // namespace helmapp
