#pragma once
// The value lists of the title-block attributes per speciality, edited in a
// grid and stored list by list on "保存".
#include "dbops/sql/row_guard.h"
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace ui {
class GridCtrl;
}

namespace helmapp {

class CStampAttrValueDlg : public ui::Dialog {
public:
    enum : int {
        IDD = 219,
        IDC_SAVE = 1330,
        IDC_ATTRIBUTES = 1377,
        IDC_SPECIALTY = 1378,
        IDC_GRID = 1002,
        IDC_ADD = 1375,
        IDC_DELETE = 1376,
    };
    static constexpr const char* kTrue = "True";
    static constexpr const char* kFalse = "False";

    explicit CStampAttrValueDlg(ui::Wnd* parent = nullptr);

    int m_nAttrId = 1;
    int m_nSpecialty = 0;
    int m_nRow = -1, m_nCol = -1;
    bool m_bModified = false;
    // The list shown, as it was loaded.
    dbops::LoadedRecord m_loaded;

    // Fills the grid with the list of m_nSpecialty and m_nAttrId.
    void LoadValues();

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnCancel() override;

private:
    // Rows left without a value (or with blanks only) leave the grid.
    void DropEmptyValues();
    void OnAddRow();
    void OnDeleteRow();
    bool OnSave();
    // 1 the defaults keep the rule, 0 they break it, -1 it cannot be checked.
    int ValidateDefault();
    void SetupRow(int row);
    void OnSelChange(bool attribute);
    void RememberCell(int row, int col);
    void AskToSave();
    int Message(const std::string& text, unsigned flags);

    ui::GridCtrl* m_grid = nullptr;
    std::string m_strCaption = "图签属性设置";
};

}  // namespace helmapp
