#pragma once
// One distributed storage server: its address (an IPv4 address with an
// optional ",port"), name and remark, checked and stored in dbconfig.
#include <string>

#include "dbops/servers/storage_servers.h"
#include "ui/dialog.h"

namespace helmapp {

class CServerEditDlg : public ui::Dialog {
public:
    explicit CServerEditDlg(ui::Wnd* parent = nullptr);

    int m_nId = 0;
    bool m_bNew = true;
    std::string m_strAddress;
    std::string m_strName;
    std::string m_strRemark;
    // A store was refused because another workstation changed or deleted the row.
    bool m_bRefused = false;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;

private:
    void tellStoreFailure(int result);

    dbops::ShownServer m_shown;  // an existing row as the list showed it when the dialog opened
};

}  // namespace helmapp
