/*
 * Edits one row of the server list, new or existing. The caller sets m_bNew, m_nId and the three
 * texts before DoModal. OnInitDialog keeps a copy of those texts, and OnOK reads the fields back,
 * tests them, the local tests first and the database ones after, and stores the row. For a change
 * the copy goes along with the store, which can then refuse a row that no longer matches it. After
 * IDOK the caller finds the stored id and texts in the members.
 */
#include "admin/server_edit_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "admin/catalog_reach.h"
#include "admin/storage_servers.h"
#include "ui/controls.h"
#include "ui/message_box.h"

namespace helmapp {

namespace {

enum : int { IDC_ADDRESS = 1171, IDC_NAME = 1172, IDC_REMARK = 1173 };
constexpr const char* kServerEditCaption = "提示信息";
constexpr const char* kAddressListedNew = "您所输入的数据库服务器IP地址已存在，无法新增记录！";
constexpr const char* kAddressListedChanged = "您所输入的数据库服务器IP地址已存在，无法修改记录！";

// Compares two addresses without regard to ASCII case. The arguments are copies, so lowering them
// leaves the caller's strings alone. The cast to unsigned char is needed because std::tolower is
// undefined for negative values other than EOF.
bool sameWithoutCase(std::string a, std::string b) {
    for (auto* s : {&a, &b})
        for (auto& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return a == b;
}

}  // namespace

CServerEditDlg::CServerEditDlg(ui::Wnd* parent) : Dialog("CServerEditDlg", "新增", parent) {}

void CServerEditDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    int row = 0;
    // The label uses row before the edit field raises it, so both share a line. After three passes
    // row is 3, the line the buttons take across both columns.
    for (auto [id, label] : {std::pair{IDC_ADDRESS, "IP地址："}, {IDC_NAME, "名  称："}, {IDC_REMARK, "备  注："}}) {
        lay->addWidget(Add<ui::Static>(0, label).widget(), row, 0);
        lay->addWidget(Add<ui::Edit>(id).widget(), row++, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons, row, 0, 1, 2);
}

bool CServerEditDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetWindowText(m_bNew ? "新增" : "修改");
    // Must be taken before the user types: UpdateData in OnOK overwrites m_strAddress, and the old
    // address is still needed there.
    m_shown = {m_strAddress, m_strName, m_strRemark};
    return true;
}

void CServerEditDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_ADDRESS, m_strAddress);
    dx.MaxChars(m_strAddress, 20);
    dx.Text(IDC_NAME, m_strName);
    dx.MaxChars(m_strName, 50);
    dx.Text(IDC_REMARK, m_strRemark);
    dx.MaxChars(m_strRemark, 80);
}

void CServerEditDlg::OnOK() {
    if (!UpdateData(true)) return;
    if (m_strAddress.empty()) {
        MessageBox("IP地址不能为空！", kServerEditCaption, ui::MB_ICONINFORMATION);
        return;
    }
    const size_t comma = m_strAddress.find(',');
    const std::string host = m_strAddress.substr(0, comma);
    if (!helm::IsValidIp(host) ||
        (comma != std::string::npos && !helm::IsValidPort(m_strAddress.substr(comma + 1)))) {
        MessageBox("请输入正确的IP地址！", kServerEditCaption, ui::MB_ICONINFORMATION);
        return;
    }
    if (m_strName.empty()) {
        MessageBox("服务器名称不能为空！", kServerEditCaption, ui::MB_ICONINFORMATION);
        return;
    }
    // A new server must answer before it is listed. For a change the question below comes only
    // when the address differs by more than case and hasUseInPrj gives 0, the result that means
    // projects use it.
    if (m_bNew) {
        if (helm::checkDBExist(m_strAddress) == 0) {
            MessageBox("您所输入的数据库服务器未装有Zunro分布式数据库，无法新增记录！", kServerEditCaption,
                       ui::MB_ICONINFORMATION);
            return;
        }
        if (helm::checkRecordExist(m_strAddress) == 1) {
            MessageBox(kAddressListedNew, kServerEditCaption, ui::MB_ICONINFORMATION);
            return;
        }
    } else if (!sameWithoutCase(m_strAddress, m_shown.address) && helm::hasUseInPrj(m_shown.address) == 0) {
        if (MessageBox("该数据库服务器已存有历史数据，如果强制更新服务器地址将出现以下情况：\n\n"
                       "    1：被更新后的服务器没有原服务器中所存在的数据，将出现数据丢失。\n"
                       "    2：新服务器中不存分布式数据库或根本就没有数据库服务器。\n\n"
                       "确定进行服务器地址更新吗？",
                       kServerEditCaption, ui::MB_OKCANCEL | ui::MB_ICONINFORMATION) != ui::IDOK) {
            // Declining closes the editor with nothing stored, instead of going back to the
            // fields.
            EndDialog(ui::IDCANCEL);
            return;
        }
    }
    int stored = 0;
    const int result = helm::updatedbconfigTable(m_bNew, m_nId, m_strAddress, m_strName, m_strRemark, &stored,
                                                 m_bNew ? nullptr : &m_shown);
    if (result != 1) {
        tellStoreFailure(result);
        return;
    }
    // The list keeps this id with its new row, for later changes and deletions.
    m_nId = stored;
    EndDialog(ui::IDOK);
}

// Why nothing was stored: another row of the same address (the dialog stays
// open), the row changed or deleted meanwhile (the editor then ends, for the
// list to show what is stored), else the failure.
void CServerEditDlg::tellStoreFailure(int result) {
    if (result == dbops::kServerAddressListed) {
        MessageBox(m_bNew ? kAddressListedNew : kAddressListedChanged, kServerEditCaption, ui::MB_ICONINFORMATION);
        return;
    }
    if (result == dbops::kServerRowChanged) {
        // The caller sees only IDCANCEL, as when the user closes the editor; this flag tells it to
        // read the list again.
        m_bRefused = true;
        helm::TellRecordChanged(this, kServerEditCaption, [this] { EndDialog(ui::IDCANCEL); });
        return;
    }
    helm::TellWriteFailure(this, m_bNew ? "新增记录失败！" : "修改记录失败！", kServerEditCaption,
                           ui::MB_ICONINFORMATION);
}

}  // namespace helmapp
