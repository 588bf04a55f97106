#pragma once
// A project's design fee: its totals and its payments, with add, modify and
// delete of a payment (CPaymentDlg takes one payment's amount and date).
#include <string>

#include "dbops/sql/row_guard.h"
#include "ui/dialog.h"
#include "win/datetime.h"

namespace ui {
class ListCtrl;
}

namespace helmapp {

class CPaymentDlg : public ui::Dialog {
public:
    explicit CPaymentDlg(ui::Wnd* parent = nullptr);

    double m_charge = 0;
    double m_nocharge = 0;
    int m_paymentId = -1;
    int m_projectId = -1;
    bool m_isAdd = true;
    std::string m_money;
    std::string m_payee;
    win::DateTime m_date;
    double m_oldMoney = 0;
    // The fee dialog's record of the project's payments, checked and advanced by the write.
    dbops::LoadedRecord* m_loaded = nullptr;
    // Set when the save was refused because the payments changed elsewhere:
    // the dialog has ended and its owner is to show what is stored.
    bool m_changedElsewhere = false;

protected:
    void CreateControls() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
};

class CDesignFeeDlg : public ui::Dialog {
public:
    explicit CDesignFeeDlg(ui::Wnd* parent = nullptr);

    int m_projectId = -1;
    double m_charge = 0;
    double m_nocharge = 0;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    bool ReadTotals(bool withTexts);
    // The stored payments in the list.
    void FillPayments();
    // The payments and totals as stored, and the record a save must find again.
    void ShowStored();
    void ShowStoredAfter(const CPaymentDlg& dlg);
    void OnAdd();
    void OnModify();
    void OnDelete();
    void FillRow(int row, const CPaymentDlg& dlg);

    ui::ListCtrl* m_list = nullptr;
    // The project's payments and totals as the list shows them.
    dbops::LoadedRecord m_loaded;
};

}  // namespace helmapp
