#include "db_config_dlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "db_setup.h"
#include "dbops/text/trims.h"
#include "ui/message_box.h"

namespace setupdesk {

namespace {
void inform(const std::string& text, const char* caption) {
    ui::MessageBox(nullptr, text, caption, ui::MB_OK | ui::MB_ICONINFORMATION);
}

QLabel* wrapped(const char* text, QWidget* parent) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setWordWrap(true);
    return l;
}
}  // namespace

CDBConfigDlg::CDBConfigDlg(std::string installFolder)
    : ui::Dialog("CDBConfigDlg", "Zunro2.1 安装向导"), m_install(std::move(installFolder)) {}

void CDBConfigDlg::CreateControls() {
    QWidget* w = widget();
    w->resize(480, 300);
    auto* lay = new QVBoxLayout(w);
    lay->addWidget(wrapped("    请输入您所在单位的全称，它将用于帮您添写程序中需要添写单位名称的地方（不能为空）。", w));
    auto* row = new QGridLayout;
    row->addWidget(new QLabel(QString::fromUtf8("单位全称："), w), 0, 0);
    row->addWidget(Add<ui::Edit>(IDC_COMPANY).widget(), 0, 1);
    lay->addLayout(row);
    lay->addWidget(wrapped("    若想采用分布式数据库，请选中下面的复选框，并于系统中的[项目管理]中添加分布式服务器IP地址。"
                           "（注意：注意配置后，若需要再修改，请联系经销商）",
                           w));
    lay->addWidget(Add<ui::Button>(IDC_DBLINK, "是否采用分布式数据存储管理", ui::BS_AUTOCHECKBOX).widget());
    lay->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(IDC_PREV, "上一步").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "下一步", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    lay->addLayout(buttons);
}

bool CDBConfigDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    EnableDlgItem(IDC_PREV, false);
    EnableDlgItem(ui::IDCANCEL, false);
    std::string name;
    if (ReadCompanyName(name, m_install) != 1) inform("从数据库获取单位名称失败", "提示");
    m_shownName = dbops::TrimWhiteSpace(name);
    SetDlgItemText(IDC_COMPANY, m_shownName);
    int flag = 0;
    if (ReadDbLink(m_install, flag) == 1) {
        // Distributed storage is chosen once.
        CheckDlgButton(IDC_DBLINK, flag);
        EnableDlgItem(IDC_DBLINK, false);
    } else {
        inform("从数据库获取分布式标志值失败", "提示");
    }
    return true;
}

void CDBConfigDlg::OnOK() {
    const std::string name = GetDlgItemText(IDC_COMPANY);
    // Blanks are no name: the page shows a stored one trimmed.
    if (dbops::TrimWhiteSpace(name).empty()) {
        inform("单位全称不能为空！", "提示信息");
        return;
    }
    // The once-only choice goes with the name or not at all: a refused name
    // leaves the page open with the choice still to make. A name as shown is
    // not written again (the stored one may differ from it in its blanks).
    auto* link = Item<ui::Button>(IDC_DBLINK);
    std::optional<int> dbLink;
    if (link && link->IsWindowEnabled()) dbLink = IsDlgButtonChecked(IDC_DBLINK) ? 1 : 0;
    std::string failed;
    if (WriteDbConfigPage(name == m_shownName ? std::nullopt : std::optional<std::string>(name), dbLink, m_install,
                          failed) != 1) {
        inform(std::string(failed == "dbLink" ? "分布式配置失败！" : "记录单位全称失败！") + "\n" + LastRefusal(),
               "提示信息");
        return;
    }
    EndDialog(ui::IDOK);
}

void CDBConfigDlg::OnClose() { EndDialog(ui::IDCANCEL); }

}  // namespace setupdesk
