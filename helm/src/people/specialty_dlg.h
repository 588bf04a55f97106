/*
 * Declares a dialog whose base class drives the grid and its buttons and calls the overrides to
 * load, show, add, check and delete records. They all work on m_items by index, so its order has
 * to stay in step with what the base class takes the rows to be.
 */
#pragma once
// The specialities in an editable grid, stored as each edit ends.
#include <vector>

#include "controls/manage_dlg.h"
#include "dbops/org/lists.h"

namespace helmapp {

class CSpecialtyDlg : public CManageDlg {
public:
    enum : int {
        IDD = 152,
        IDC_GRID = 1015,
        IDC_ADD = 1086,
        IDC_DELETE = 1041,
        IDC_CLOSE = 1084,
        IDR_MENU = 153,
        ID_MENU_ADD = 32795,
        ID_MENU_DELETE = 32796,
    };
    // Added behind a typed name in the grid cell when another speciality already has that name.
    static constexpr const char* kMarkUsed = "[已存在]";

    explicit CSpecialtyDlg(ui::Wnd* parent = nullptr);
    // This is the live list, not a copy: edits, deletions and reloads change it.
    const std::vector<dbops::IdNameItem>& Specialities() const { return m_items; }

protected:
    bool OnInitDialog() override;
    void LoadRecords() override;
    int RecordCount() const override { return int(m_items.size()); }
    void FillCells(int row, int index) override;
    void RemoveRecord(int index) override;
    void OnAdd() override;
    std::string InUseMessage(int index) override;
    bool DeleteFromDatabase(int index) override;
    void OnDeleted(int index) override;
    bool OnCellEdited(int row, int column, const std::string& text) override;

private:
    void OnContextMenu(int row, int column);

    std::vector<dbops::IdNameItem> m_items;  // id -1: not stored yet
};

}  // namespace helmapp
