#pragma once
// The project roles edited in place and stored cell by cell; the frame's list
// of roles follows every change.
#include <vector>

#include "controls/manage_dlg.h"
#include "projects/work_stages.h"

namespace helmapp {

class CProjectRoleDlg : public CManageDlg {
public:
    enum : int { IDD = 168, IDC_GRID = 1002, IDC_NEW = 1086, IDC_DELETE = 1041, IDC_CLOSE = 1084 };
    static constexpr const char* kGlobalYes = "是";
    static constexpr const char* kGlobalNo = "否";

    explicit CProjectRoleDlg(ui::Wnd* parent = nullptr);
    const std::vector<helm::WorkStageRow>& Roles() const { return m_roles; }

protected:
    bool OnInitDialog() override;
    void LoadRecords() override;
    int RecordCount() const override { return int(m_roles.size()); }
    void FillCells(int row, int index) override;
    void RemoveRecord(int index) override;
    void OnAdd() override;
    std::string InUseMessage(int index) override;
    bool DeleteFromDatabase(int index) override;
    bool OnCellEdited(int row, int column, const std::string& text) override;

private:
    void SetUpCells(int row);
    std::string AttributeName(int id) const;

    std::vector<helm::WorkStageRow> m_roles;  // id -1: not stored yet
    std::vector<dbops::IdNameItem> m_attributes;
    bool m_bAdded = false;
};

}  // namespace helmapp
