#pragma once
// The drawing-type list "图纸类型管理": edits are collected and written
// together on "保存".
#include <vector>

#include "controls/manage_dlg.h"
#include "reference/reference_data.h"

namespace helmapp {

class CDrawingTypeDlg : public CManageDlg {
public:
    enum : int { IDD = 359, IDC_GRID = 1002, IDC_ADD = 1194, IDC_DELETE = 1195, IDC_SAVE = ui::IDOK };
    explicit CDrawingTypeDlg(ui::Wnd* parent = nullptr);
    const std::vector<helm::Id2NameEntry>& Types() const { return m_types; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void LoadRecords() override;
    int RecordCount() const override { return int(m_shown.size()); }
    void FillCells(int row, int index) override;
    void RemoveRecord(int index) override;
    std::string NameOf(int index) const override { return record(index).name; }
    void OnAdd() override;
    std::string DeleteQuestion(int) override { return "确定删除吗？"; }
    std::string InUseMessage(int index) override;
    bool DeleteFromDatabase(int index) override;
    bool OnCellEdited(int row, int column, const std::string& text) override;

private:
    helm::Id2NameEntry& record(int index) { return m_types[size_t(m_shown[size_t(index)])]; }
    const helm::Id2NameEntry& record(int index) const { return m_types[size_t(m_shown[size_t(index)])]; }

    std::vector<helm::Id2NameEntry> m_types;
    // The records the grid shows, by their place in m_types.
    std::vector<int> m_shown;
    // The table's drawing types as they were read with the records.
    dbops::LoadedRows m_loaded;
};

}  // namespace helmapp
