#pragma once
// The two small dialogs of the catalogue composition: 125 edits one
// catalogue row or enters a new one, 126 asks for the row the selected rows
// move to. Both only check and hand values back.
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace folio {

class CDwgListRowDlg : public ui::Dialog {
public:
    enum {
        IDC_SEQ = 1002, IDC_TYPE = 1048, IDC_NUMBER = 1049, IDC_NAME = 1004, IDC_SHEETS = 1005, IDC_REMARK = 1006,
        IDC_A0 = 1035, IDC_A4 = 1039,
    };
    CDwgListRowDlg();

    bool addMode = false;
    int listRowCount = 0;
    // In: the ten cells of a row; out: 序号, 图别, 图号, 图纸名称, 张数, 备注.
    std::vector<std::string> rowValues;
    int sizeIndex = -1;  // 0..4 = A0..A4, -1 none

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
};

class CMoveRowDlg : public ui::Dialog {
public:
    enum { IDC_TARGET = 1063 };
    CMoveRowDlg();

    int listRowCount = 0;
    int targetRow = 0;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
};

// Every byte a decimal digit (an empty text is all digits).
bool IsAllDigits(const std::string& text);
std::string TrimBlanks(const std::string& text);

}  // namespace folio
