#pragma once
// The print-selection dialog of the paginated project report: which sections
// to print, then the preview of those pages.
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace helmapp {

class CPrintSelectDlg : public ui::Dialog {
public:
    enum { IDD = 225, IDC_BASIC = 1388, IDC_TASKS = 1389, IDC_STATS = 1390, IDC_PRINT = 1381 };
    explicit CPrintSelectDlg(ui::Wnd* parent = nullptr);

    // Button 1381: the preview, the dialog stays open.
    void OnPrint();

    bool m_bBasic = true;
    bool m_bStats = true;
    bool m_bTasks = true;
    int m_nLastLine = 0;
    std::vector<std::string> m_arrInfo, m_arrTasks, m_arrStats;

protected:
    void CreateControls() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    // Enter: the preview with the printing flag, then the dialog closes.
    void OnOK() override;

private:
    // False when nothing was previewed (a message was shown).
    bool preview(bool printing);
};

}  // namespace helmapp
