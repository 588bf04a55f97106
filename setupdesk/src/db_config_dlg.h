#pragma once
// Dialog 2003 of the installation wizard: the company's full name and the
// choice of distributed storage.
#include <string>

#include "ui/controls.h"
#include "ui/dialog.h"

namespace setupdesk {

class CDBConfigDlg : public ui::Dialog {
public:
    enum { IDD = 2003, IDC_PREV = 2015, IDC_COMPANY = 2018, IDC_DBLINK = 2019 };
    explicit CDBConfigDlg(std::string installFolder);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    // Cancel is disabled, but the title bar leaves the page, writing nothing.
    void OnClose() override;

private:
    std::string m_install;
    std::string m_shownName;  // the stored name as the page showed it
};

}  // namespace setupdesk
