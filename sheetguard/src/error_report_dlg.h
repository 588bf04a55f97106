#pragma once
// Dialog 1003 "错误报告": the user describes a problem, checks the personal
// fields and may attach files; 发送 packs the command log, the attachments
// and UserLog.txt into one zip in the temp folder and uploads it to the
// report server.
#include <string>
#include <vector>

#include "link_static.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace sheetguard {

class CErrorReportDlg : public ui::Dialog {
public:
    enum : int {
        IDC_DESCRIPTION = 1008,
        IDC_NAME = 1010,
        IDC_DEPARTMENT = 1011,
        IDC_EMAIL = 1012,
        IDC_PHONE = 1013,
        IDC_LINK = 1016,
        IDC_SEND = 1022,
    };

    explicit CErrorReportDlg(ui::Wnd* parent = nullptr);

    std::vector<std::string> m_attachments;  // full paths, in the order added
    std::string m_serverHost;
    int m_serverPort = 21;

    CLinkStatic& link() { return m_link; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    void OnSend();

    ui::Edit m_description, m_name, m_department, m_email, m_phone;
    CLinkStatic m_link;
};

}  // namespace sheetguard
