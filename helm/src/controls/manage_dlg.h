#pragma once
// What the management dialogs share: a grid whose first column numbers the
// rows ("序号") and carries each row's record index as item data, buttons to
// add, modify and delete that the logged-in user's rights enable, a duplicate
// check over the loaded records, and the road of a deletion (a row chosen,
// the refusals, the question, the in-use check, the delete, the renumbering).
// A management dialog is this shape with its columns, texts, rights and
// records filled in.
#include <string>
#include <vector>

#include "ui/dialog.h"

class QBoxLayout;

namespace ui {
class GridCtrl;
}  // namespace ui

namespace helmapp {

struct ManageButton {
    int id = 0;
    std::string text;
    int right = 0;  // 0: always enabled
};

struct ManageColumn {
    std::string header;
    int width = 0;  // 0: an equal share of what the fixed widths leave
};

struct ManageLayout {
    int width = 640, height = 420;  // the dialog's size when it opens
    int gridId = 1002;
    std::string numberHeader = "序号";
    int numberWidth = 38;
    std::vector<ManageColumn> columns;  // after the number column
    // false: list mode, one whole row selected at a time, nothing edited in place.
    bool editable = false;
    std::vector<ManageButton> buttons;  // in the order shown
    int addId = 0, modifyId = 0, deleteId = 0;  // which of them run the roads
    int closeId = ui::IDCANCEL;
    std::string closeText = "关闭";
    // Shown when modify or delete finds no row chosen; "" shows nothing.
    std::string noSelection = "请先选择一条记录后再进行此操作!";
    // Shown when a delete the database refused.
    std::string deleteFailed = "删除失败!";
};

class CManageDlg : public ui::Dialog {
public:
    // The number text of grid row r (from 1): two blanks around it below 10,
    // one below 100, none from 100 on.
    static std::string RowNumberText(int row);

    ui::GridCtrl& Grid() const { return *m_grid; }
    // The record index a grid row carries; -1 for a header or missing row.
    int IndexOfRow(int row) const;
    // The record index of the selected row; -1 when no row is selected.
    int SelectedIndex() const;
    // The grid row that shows the record; -1 when none does.
    int RowOfIndex(int index) const;

protected:
    CManageDlg(std::string className, std::string caption, ManageLayout layout,
               ui::Wnd* parent = nullptr);
    ~CManageDlg() override;

    void CreateControls() override;
    bool OnInitDialog() override;

    // What sits above the grid (filters, search boxes).
    virtual void CreateExtras(QBoxLayout*) {}
    // The records: loaded from the database, counted, shown one row each.
    virtual void LoadRecords() = 0;
    virtual int RecordCount() const = 0;
    virtual void FillCells(int row, int index) = 0;
    virtual void RemoveRecord(int index) = 0;
    // The name a duplicate check compares; "" when the records have none.
    virtual std::string NameOf(int) const { return {}; }

    // The roads of the three buttons.
    virtual void OnAdd() {}
    virtual void OnModify(int) {}
    // Before the question: a message that refuses the delete, with its icon.
    virtual std::string DeleteRefusal(int, unsigned& icon) { (void)icon; return {}; }
    // The question asked before deleting; "" asks none.
    virtual std::string DeleteQuestion(int) { return {}; }
    // After the question: a message that refuses the delete because other rows
    // use the entry.
    virtual std::string InUseMessage(int) { return {}; }
    // Deletes the record from the database; false when that failed.
    virtual bool DeleteFromDatabase(int index) = 0;
    virtual void OnDeleted(int) {}
    // An editable grid's cell edited in place (the new text already in the
    // cell); false puts the old text back.
    virtual bool OnCellEdited(int, int, const std::string&) { return true; }

    // Reloads the records and shows them.
    void Reload();
    // Shows every record, numbered from 1.
    void FillGrid();
    // Refills one row from its record.
    void FillRow(int row);
    // Appends a row for the record just added at the end of the records.
    int AppendRow();
    // Whether another record (not exceptIndex) has the name, trimmed and
    // without regard to the case of Latin letters.
    bool IsDuplicate(const std::string& name, int exceptIndex) const;
    bool HasRight(int right) const;
    int Message(const std::string& text, unsigned flags);
    const ManageLayout& layout() const { return m_layout; }

    // The modify road of the button, for a double-click that runs it too.
    void OnModifyPressed();

private:
    void OnDeletePressed();

    ManageLayout m_layout;
    ui::GridCtrl* m_grid = nullptr;
};

}  // namespace helmapp
