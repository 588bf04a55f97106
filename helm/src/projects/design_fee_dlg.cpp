/*
 * Shows a project's fee totals and payments, and adds, changes or deletes one payment at a time.
 * Amounts are typed and listed in units of 10000, while the totals are held in single units, hence
 * the factors 10000 and 0.0001. The fee dialog owns the record of the payments as loaded and lends
 * it to the payment dialog, whose save is checked against it. After a successful write the list is
 * patched in place and the totals are read again; after a change made elsewhere everything is read
 * again.
 */
#include "projects/design_fee_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "admin/catalog_reach.h"
#include "admin/lookups.h"
#include "admin/system_settings.h"
#include "people/rights.h"
#include "projects/project_fees.h"
#include "projects/project_records.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"

namespace helmapp {

namespace {

// The ids need to differ only within one dialog: 1171 is the builder field in the fee dialog and
// the amount field in the payment dialog.
enum : int {
    IDC_NAME = 1006, IDC_NUMBER = 1011, IDC_BUILDER = 1171, IDC_TOTAL = 1174, IDC_RECEIVED = 1175,
    IDC_OUTSTANDING = 1176, IDC_LIST = 1275, IDC_ADD = 1194, IDC_MODIFY = 1211, IDC_DELETE = 1274,
    IDC_MONEY = 1171, IDC_PAYEE = 1173, IDC_DATE = 1277
};
constexpr const char* kCaption = "提示信息";

// Writes month and day without leading zeros; parseDay reads this same form back when a row is
// modified.
std::string dayText(const win::DateTime& d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d年%d月%d日", d.year, d.month, d.day);
    return buf;
}

// "2004年3月5日" back into a date at 00:00:00.
win::DateTime parseDay(const std::string& text) {
    win::DateTime d;
    // Reads the number between from and the next mark, and leaves the mark's position in end. A
    // missing mark gives 0 and npos, on which the later parts are skipped. The caller goes on
    // after the mark's full byte length, as these marks take several bytes each.
    auto numberBefore = [&text](const char* mark, size_t from, size_t& end) {
        end = text.find(mark, from);
        if (end == std::string::npos) return 0;
        return std::atoi(text.substr(from, end - from).c_str());
    };
    size_t y = 0, m = 0, dd = 0;
    d.year = numberBefore("年", 0, y);
    if (y != std::string::npos) d.month = numberBefore("月", y + std::string("年").size(), m);
    if (y != std::string::npos && m != std::string::npos)
        d.day = numberBefore("日", m + std::string("月").size(), dd);
    return d;
}

}  // namespace

// ---- one payment ----

CPaymentDlg::CPaymentDlg(ui::Wnd* parent) : Dialog("CPaymentDlg", "新增", parent) {}

void CPaymentDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    lay->addWidget(Add<ui::Static>(0, "收款金额：").widget(), 0, 0);
    lay->addWidget(Add<ui::Edit>(IDC_MONEY).widget(), 0, 1);
    lay->addWidget(Add<ui::Static>(0, "收款日期：").widget(), 1, 0);
    lay->addWidget(Add<ui::DateTimeCtrl>(IDC_DATE).widget(), 1, 1);
    lay->addWidget(Add<ui::Static>(0, "收款人：").widget(), 2, 0);
    lay->addWidget(Add<ui::Edit>(IDC_PAYEE).widget(), 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons, 3, 0, 1, 2);
}

void CPaymentDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_MONEY, m_money);
    dx.Text(IDC_PAYEE, m_payee);
    auto* date = dx.dialog().Item<ui::DateTimeCtrl>(IDC_DATE);
    // The date goes through its control by hand, in either direction; without the control m_date
    // keeps its value.
    if (!date) return;
    if (dx.saving()) date->GetTime(m_date);
    else date->SetTime(m_date);
}

bool CPaymentDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetWindowText(m_isAdd ? "新增" : "修改");
    // The payee is set by the owner of the dialog and is shown only, when adding and when
    // modifying.
    EnableDlgItem(IDC_PAYEE, false);
    if (m_isAdd) {
        win::DateTime now;
        // A new payment starts at the server's date. When that cannot be read, m_date stays as it
        // was.
        if (helm::GetServerTime(now) == 1) m_date = now;
        UpdateData(false);
    } else {
        // Brings the old amount to the unit of m_nocharge: "3.5" becomes 35000.
        m_oldMoney = std::atof(m_money.c_str()) * 10000.0;
    }
    return true;
}

void CPaymentDlg::OnOK() {
    if (!UpdateData(true)) return;
    // Indexed by the PaymentCheck value, so the order of the texts must follow that enum; Ok has
    // no text.
    static constexpr const char* kRefusals[] = {
        nullptr, "收款金额不能为空！", "请输入正确的收款金额！", "收款金额不能超过未收金额！",
        "收款金额不能小于等于零！"};
    // An added payment replaces nothing, so its old amount is 0.
    const auto check = helm::CheckPayment(m_money, m_isAdd ? 0.0 : m_oldMoney, m_nocharge);
    if (check != helm::PaymentCheck::Ok) {
        MessageBox(kRefusals[static_cast<int>(check)], kCaption, ui::MB_ICONINFORMATION);
        return;
    }
    if (m_payee.empty()) {
        MessageBox("收款人不能为空！", kCaption, ui::MB_ICONINFORMATION);
        return;
    }
    // Stays open for another try, without a word of its own: a lock held
    // elsewhere is told when the click ends.
    const int stored = helm::updateAccountTable(m_isAdd, m_paymentId, m_projectId, m_date, m_money,
                                                helm::g_sysSettings.m_nUserId, m_charge, m_nocharge, m_loaded);
    if (stored == helm::kPaymentsChanged) {
        // Set before the dialog ends, as the owner looks at it once DoModal has returned something
        // other than IDOK.
        m_changedElsewhere = true;
        helm::TellRecordChanged(this, kCaption, [this] { EndDialog(ui::IDCANCEL); });
        return;
    }
    if (stored != 1) return;
    EndDialog(ui::IDOK);
}

// ---- the fee dialog ----

CDesignFeeDlg::CDesignFeeDlg(ui::Wnd* parent) : Dialog("CDesignFeeDlg", "设计费用管理", parent) {}

void CDesignFeeDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto* fields = new QGridLayout;
    int row = 0;
    // Two fields to a grid row, each a label and an edit. The fourth field, with row 3, lands in
    // grid row 1 with its label in column 2 and its edit in column 3.
    for (auto [id, label] : {std::pair{IDC_NAME, "项目名称："}, {IDC_NUMBER, "项目编号："},
                             {IDC_BUILDER, "建设单位："}, {IDC_TOTAL, "设计总费用："},
                             {IDC_RECEIVED, "已收费用："}, {IDC_OUTSTANDING, "应收款："}}) {
        fields->addWidget(Add<ui::Static>(0, label).widget(), row / 2, (row % 2) * 2);
        fields->addWidget(Add<ui::Edit>(id).widget(), row / 2, (row % 2) * 2 + 1);
        ++row;
    }
    lay->addLayout(fields);
    auto* box = new QGroupBox("收款记录");
    auto* inBox = new QHBoxLayout(box);
    m_list = &Add<ui::ListCtrl>(IDC_LIST, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    inBox->addWidget(m_list->widget(), 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Add<ui::Button>(IDC_ADD, "新增").widget());
    buttons->addWidget(Add<ui::Button>(IDC_MODIFY, "修改").widget());
    buttons->addWidget(Add<ui::Button>(IDC_DELETE, "删除").widget());
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    inBox->addLayout(buttons);
    lay->addWidget(box, 1);
    OnCommand(IDC_ADD, [this] { OnAdd(); });
    OnCommand(IDC_MODIFY, [this] { OnModify(); });
    OnCommand(IDC_DELETE, [this] { OnDelete(); });
    OnNotify(IDC_LIST, ui::NM_DBLCLK, [this](ui::NotifyInfo& info) {
        info.result = 0;
        // A double click counts only while the modify button is enabled, so the rights applied in
        // OnInitDialog hold for it as well.
        if (GetDlgItem(IDC_MODIFY)->IsWindowEnabled()) OnModify();
    });
}

bool CDesignFeeDlg::OnInitDialog() {
    // Reads that meet the catalog gone end the dialog before it shows.
    const uint64_t openMark = helm::FailureMark();
    Dialog::OnInitDialog();
    // Before the totals and the list are read: a change in between refuses a
    // write rather than pass unseen.
    m_loaded = helm::PaymentsAsLoaded(m_projectId);
    for (int id : {IDC_NAME, IDC_NUMBER, IDC_BUILDER, IDC_TOTAL, IDC_RECEIVED, IDC_OUTSTANDING})
        EnableDlgItem(id, false);
    const int user = helm::g_sysSettings.m_nUserId;
    // The right on this project leaves all three buttons enabled. Otherwise each button needs its
    // own user right, and a result below 1 disables it.
    if (helm::checkPrjFunRight2(m_projectId, user, helm::rights::kDesignFee) != 1) {
        for (auto [id, right] : {std::pair{IDC_ADD, helm::rights::kDesignFeeAdd},
                                 {IDC_DELETE, helm::rights::kDesignFeeDelete},
                                 {IDC_MODIFY, helm::rights::kDesignFeeModify}})
            if (helm::checkUserRight(user, right) < 1) EnableDlgItem(id, false);
    }
    // Without the totals the list gets neither columns nor rows; the dialog still opens unless the
    // catalog was lost.
    if (!ReadTotals(true)) return !helm::EndedByLostCatalog(*this, openMark);
    m_list->SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    m_list->InsertColumn(0, "序号", ui::LVCFMT_CENTER, 60);
    m_list->InsertColumn(1, "收款金额（万元）", ui::LVCFMT_LEFT, 180);
    m_list->InsertColumn(2, "收款人", ui::LVCFMT_LEFT, 100);
    m_list->InsertColumn(3, "收款日期", ui::LVCFMT_CENTER, 120);
    m_list->FitColumns();
    FillPayments();
    return !helm::EndedByLostCatalog(*this, openMark);
}

void CDesignFeeDlg::FillPayments() {
    // Cleared before the read, so a failed read leaves an empty list rather than old rows.
    m_list->DeleteAllItems();
    std::vector<std::string> rows;
    if (helm::getAccounts(m_projectId, rows) != 1) return;
    for (const std::string& r : rows) {
        // A row is "id^amount^payee^date". Splitting stops at the fourth field, so a further "^"
        // stays in the date text, and a short row is filled up with empty fields. From
        // "17^3.5^A^2004年3月5日" the 17 becomes the item data and the rest goes to columns 1 to 3.
        std::vector<std::string> f(1);
        for (char c : r) {
            if (c == '^' && f.size() < 4) f.emplace_back();
            else f.back() += c;
        }
        f.resize(4);
        const int n = m_list->GetItemCount();
        const int at = m_list->InsertItem(n, std::to_string(n + 1));
        // Modify and delete take the payment id from here, as no column shows it.
        m_list->SetItemData(at, std::atoi(f[0].c_str()));
        m_list->SetItemText(at, 1, helm::FeeText(std::atof(f[1].c_str())));
        m_list->SetItemText(at, 2, f[2]);
        m_list->SetItemText(at, 3, f[3]);
    }
}

bool CDesignFeeDlg::ReadTotals(bool withTexts) {
    std::string builder, name, number;
    if (helm::getPrjAtt(m_projectId, builder, name, number, m_charge, m_nocharge) != 1) return false;
    // After a write only the amounts can differ through this dialog, so the refresh leaves the
    // three texts alone.
    if (withTexts) {
        SetDlgItemText(IDC_NAME, name);
        SetDlgItemText(IDC_NUMBER, number);
        SetDlgItemText(IDC_BUILDER, builder);
    }
    // The total is the sum of both parts: 35000 received and 65000 outstanding show as 10, 3.5 and
    // 6.5.
    SetDlgItemText(IDC_TOTAL, helm::FeeText((m_charge + m_nocharge) * 0.0001));
    SetDlgItemText(IDC_RECEIVED, helm::FeeText(m_charge * 0.0001));
    SetDlgItemText(IDC_OUTSTANDING, helm::FeeText(m_nocharge * 0.0001));
    return true;
}

void CDesignFeeDlg::ShowStored() {
    // The record comes first here too, for the same reason as in OnInitDialog.
    m_loaded = helm::PaymentsAsLoaded(m_projectId);
    FillPayments();
    ReadTotals(false);
}

void CDesignFeeDlg::ShowStoredAfter(const CPaymentDlg& dlg) {
    // A plain cancel changed nothing stored, so the list stays as it is.
    if (dlg.m_changedElsewhere) ShowStored();
}

void CDesignFeeDlg::FillRow(int row, const CPaymentDlg& dlg) {
    // Column 0 is left to the caller. The amount goes through FeeText, as in FillPayments, so a
    // patched row reads like a loaded one.
    m_list->SetItemText(row, 1, helm::FeeText(std::atof(dlg.m_money.c_str())));
    m_list->SetItemText(row, 2, dlg.m_payee);
    m_list->SetItemText(row, 3, dayText(dlg.m_date));
}

void CDesignFeeDlg::OnAdd() {
    std::string payee;
    if (helm::getUserName(helm::g_sysSettings.m_nUserId, payee) != 1) {
        helm::TellWriteFailure(this, "新增失败！", kCaption, ui::MB_ICONINFORMATION);
        return;
    }
    CPaymentDlg dlg(this);
    dlg.m_isAdd = true;
    // Lent by address: the save advances this record, so the next write from this dialog is
    // compared with the state after its own change.
    dlg.m_loaded = &m_loaded;
    dlg.m_paymentId = -1;
    dlg.m_payee = payee;
    dlg.m_projectId = m_projectId;
    dlg.m_charge = m_charge;
    dlg.m_nocharge = m_nocharge;
    if (dlg.DoModal() != ui::IDOK) return ShowStoredAfter(dlg);
    const int n = m_list->GetItemCount();
    const int row = m_list->InsertItem(n, std::to_string(n + 1));
    // The id is read back from the dialog after the save; it went in as -1.
    m_list->SetItemData(row, dlg.m_paymentId);
    FillRow(row, dlg);
    ReadTotals(false);
    MessageBox("新增记录成功！", kCaption, ui::MB_ICONINFORMATION);
}

void CDesignFeeDlg::OnModify() {
    const int selected = m_list->GetNextSelectedItem();
    if (selected < 0) {
        MessageBox("请选择一条记录!", kCaption, ui::MB_ICONINFORMATION);
        return;
    }
    CPaymentDlg dlg(this);
    dlg.m_isAdd = false;
    dlg.m_loaded = &m_loaded;
    dlg.m_money = m_list->GetItemText(selected, 1);
    dlg.m_payee = m_list->GetItemText(selected, 2);
    // The date comes from the row's text, so column 3 must keep the form that parseDay reads.
    dlg.m_date = parseDay(m_list->GetItemText(selected, 3));
    dlg.m_paymentId = static_cast<int>(m_list->GetItemData(selected));
    dlg.m_projectId = m_projectId;
    dlg.m_charge = m_charge;
    dlg.m_nocharge = m_nocharge;
    if (dlg.DoModal() != ui::IDOK) return ShowStoredAfter(dlg);
    // The new row goes in at the old one's index with the same number, which pushes the old one
    // down: with row 2 selected, the new row is 2 and the old one 3. Its id is therefore copied
    // from selected + 1 before that row is deleted.
    const int row = m_list->InsertItem(selected, m_list->GetItemText(selected, 0));
    m_list->SetItemData(row, m_list->GetItemData(selected + 1));
    FillRow(row, dlg);
    ReadTotals(false);
    m_list->DeleteItem(selected + 1);
    MessageBox("修改记录成功！", kCaption, ui::MB_ICONINFORMATION);
}

void CDesignFeeDlg::OnDelete() {
    const int row = m_list->GetNextSelectedItem();
    if (row < 0) {
        MessageBox("请选择一条记录!", kCaption, ui::MB_ICONINFORMATION);
        return;
    }
    if (MessageBox("您确定要删除这条已收款项记录吗！", kCaption, ui::MB_OKCANCEL) != ui::IDOK) return;
    const int deleted =
        helm::deleteAccountTable(m_projectId, static_cast<int>(m_list->GetItemData(row)), m_charge, m_nocharge, &m_loaded);
    if (deleted == helm::kPaymentsChanged) {
        helm::TellRecordChanged(this, kCaption, [this] { ShowStored(); });
        return;
    }
    if (deleted != 1) return;  // a lock held elsewhere is told when the click ends
    m_list->DeleteItem(row);
    // Column 0 holds positions, so the rows are numbered anew: deleting the second of 1, 2, 3
    // leaves 1, 3, which becomes 1, 2.
    for (int r = 0; r < m_list->GetItemCount(); ++r) m_list->SetItemText(r, 0, std::to_string(r + 1));
    ReadTotals(false);
}

}  // namespace helmapp
