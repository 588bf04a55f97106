#pragma once
// The small dictionaries edited in place and written as soon as an edit ends:
// project types, base types, structure forms and file states, one dialog
// told apart by its kind.
#include <vector>

#include "controls/manage_dlg.h"
#include "reference/reference_data.h"

namespace helmapp {

struct DictionaryKind {
    const char* className;
    const char* caption;
    const helm::DictionaryTable* table;
    int numberWidth;
    std::vector<ManageColumn> columns;  // the name, then the alias where the entries have one
    const char* addText;
    int editRight;  // the grid is editable only with it; 0: always
    int addRight, deleteRight, modifyRight;
    const char* duplicate;
    const char* noSelection;
    const char* inUse;
    int builtIns;  // the first rows that keep their names and cannot be deleted
    bool rightClickFocus = false;  // a right click makes the clicked cell the focus cell
};

class CDictionaryDlg : public CManageDlg {
public:
    enum : int { IDC_GRID = 1002, IDC_ADD = 1194, IDC_DELETE = 1195 };
    static constexpr const char* kMarkUsed = "[已存在]";

    CDictionaryDlg(const DictionaryKind& kind, ui::Wnd* parent = nullptr);
    const std::vector<helm::DictionaryEntry>& Entries() const { return m_entries; }

protected:
    bool OnInitDialog() override;
    void LoadRecords() override;
    int RecordCount() const override { return int(m_entries.size()); }
    void FillCells(int row, int index) override;
    void RemoveRecord(int index) override;
    std::string NameOf(int index) const override { return m_entries[size_t(index)].name; }
    void OnAdd() override;
    std::string DeleteRefusal(int index, unsigned& icon) override;
    std::string InUseMessage(int index) override;
    bool DeleteFromDatabase(int index) override;
    bool OnCellEdited(int row, int column, const std::string& text) override;

private:
    const DictionaryKind& m_kind;
    std::vector<helm::DictionaryEntry> m_entries;
};

class CProjectTypeDlg : public CDictionaryDlg {
public:
    enum : int { IDD = 181 };
    explicit CProjectTypeDlg(ui::Wnd* parent = nullptr);
};

class CBaseTypeDlg : public CDictionaryDlg {
public:
    enum : int { IDD = 182 };
    explicit CBaseTypeDlg(ui::Wnd* parent = nullptr);
};

class CStructTypeDlg : public CDictionaryDlg {
public:
    enum : int { IDD = 183 };
    explicit CStructTypeDlg(ui::Wnd* parent = nullptr);
};

class CFileStateDlg : public CDictionaryDlg {
public:
    enum : int { IDD = 247 };
    explicit CFileStateDlg(ui::Wnd* parent = nullptr);
};

}  // namespace helmapp
