#pragma once
// Dialog 200 "校审图入库": the annotations of the review drawing listed, and
// the drawing stored with its remarks as the user's review of the design
// drawing; and dialog 201 "红线批注管理", which shows, hides or flashes them.
#include <string>
#include <vector>

#include "review/annotations.h"
#include "review/report_list.h"
#include "ui/dialog.h"
#include "vaultdb_exports.h"

namespace tessel {

class CAuditStampDlg : public ui::Dialog {
public:
    enum : int { IDC_REVIEW_NAME = 1128, IDC_DESIGN_NAME = 1129, IDC_REVIEW_TIME = 1130, IDC_NOTES = 1091 };
    explicit CAuditStampDlg(ui::Wnd* parent = nullptr);

    std::vector<vaultdb::AuditNoteItem> AuditNoteArray;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void fill();
    void click(int row, int column);
    CColorListCtrl* m_list = nullptr;
    std::vector<AnnotationRow> m_rows;
    int m_role = 0;
    long m_designFid = 0;
    long m_recordId = -1;
    bool m_found = false;
};

class CSHAuditDlg : public ui::Dialog {
public:
    enum : int { IDC_NOTES = 1091, IDC_ALL_ON = 1132, IDC_ALL_OFF = 1109 };
    explicit CSHAuditDlg(ui::Wnd* parent = nullptr);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    void click(int row, int column);
    void showAll(bool visible);
    CColorListCtrl* m_list = nullptr;
    std::vector<AnnotationRow> m_rows;
};

}  // namespace tessel
