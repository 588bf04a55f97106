#pragma once
// Dialog 145 "图纸目录模板信息": name, rows per page, row height, columns
// per page and remark of a catalogue template, for a new template (a name
// is proposed) or for one being changed (the caller fills the fields).
#include <string>

#include "ui/dialog.h"

namespace folio {

class CDwgListTplInfoDlg : public ui::Dialog {
public:
    enum { IDC_NAME = 1078, IDC_REMARK = 1005, IDC_ROWS = 1004, IDC_COLUMNS = 1003, IDC_HEIGHT = 1006 };
    explicit CDwgListTplInfoDlg(ui::Wnd* parent = nullptr);

    bool isNewTemplate = true;
    std::string templateName;
    std::string templateRemark;
    int rowsPerPage = 20;
    int columnsPerPage = 1;
    double rowHeight = 8.0;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;
};

}  // namespace folio
