/*
 * Runs the login and records who works at this workstation. OnOK drives it: the fields go into the
 * members, g_sysSettings turns name and password into a user id, and a successful login stores
 * that id and the user's first speciality before the dialog closes. A refused login leaves the
 * dialog open for another try. Both outcomes go to the system log.
 */
#include "shell/login_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "shell/resource.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/message_box.h"

namespace helmapp {

using helm::g_sysSettings;

CLoginDlg::CLoginDlg(ui::Wnd* parent) : Dialog("CLoginDlg", "用户登录(欢迎使用Zunro系统)", parent) {}

void CLoginDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    lay->addWidget(Add<ui::Static>(0, "用户名:").widget(), 0, 0);
    lay->addWidget(Add<ui::Edit>(IDC_LOGIN_NAME).widget(), 0, 1);
    lay->addWidget(Add<ui::Static>(0, "密码:").widget(), 1, 0);
    lay->addWidget(Add<ui::Edit>(IDC_LOGIN_PASSWORD, "", ui::ES_PASSWORD).widget(), 1, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(Add<ui::Button>(ui::IDOK, "登录", ui::BS_DEFPUSHBUTTON).widget());
    row->addWidget(Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    lay->addLayout(row, 2, 0, 1, 2);
}

void CLoginDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_LOGIN_NAME, m_strLoginName);
    dx.Text(IDC_LOGIN_PASSWORD, m_strPassword);
    dx.MaxChars(m_strPassword, 20);
}

void CLoginDlg::OnOK() {
    // The exchange runs DoDataExchange, so a password over its 20 characters is dealt with before
    // the login is checked.
    if (!UpdateData(true)) return;
    m_nUserId = g_sysSettings.checkUserLoginPwd(m_strLoginName, m_strPassword);
    // Id 0 counts as a user; only a negative id is a refusal.
    if (m_nUserId >= 0) {
        // A registry that cannot be written still lets this run go on.
        g_sysSettings.WriteUID(m_nUserId);
        WriteUserSpecialty(m_nUserId);
        g_sysSettings.WriteSysLog(m_strLoginName, "登录", "成功");
        EndDialog(ui::IDOK);
        return;
    }
    MessageBox("登录失败", ui::AppName(), ui::MB_OK);
    g_sysSettings.WriteSysLog(m_strLoginName, "登录", "失败");
}

void WriteUserSpecialty(int userId) {
    std::vector<std::string> ids;
    helm::g_dbConnection.GetAFieldValue(
        "SELECT specialty FROM user_specialities WHERE userid = ? ORDER BY specialty", ids, {userId});
    // A user with specialities 7 and 3 stores "3"; one with none overwrites the previous user's
    // value with an empty string.
    g_sysSettings.WriteRegString("specialty", ids.empty() ? std::string() : ids.front());
}

}  // namespace helmapp
