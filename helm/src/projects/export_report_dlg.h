#pragma once
// The report that the drawing export shows when it ends: one read-only text.
#include <string>

#include "ui/dialog.h"

namespace helmapp {

class CExportReportDlg : public ui::Dialog {
public:
    explicit CExportReportDlg(ui::Wnd* parent = nullptr);

    std::string m_strReport;  // filled by the caller before DoModal

protected:
    void CreateControls() override;
    void DoDataExchange(ui::DataExchange& dx) override;
};

}  // namespace helmapp
