#pragma once
// Dialog 170 "参照生成工具": names the reference, places it in a project, a
// planning region and one of the user's specialities, fixes its insertion
// point, assigns each layer a category and chooses the rules; "生成参照"
// writes the processed copy, stores it and marks the working drawing.
#include "ui/grid_ctrl.h"
#include "xrefs/xref_maker.h"
#include "xrefs/xref_tool_dlg.h"

namespace folio {

class CMakeXrefDlg : public CXrefToolDlg {
public:
    enum : int {
        IDC_NAME = 1122,
        IDC_PICK = 1112,
        IDC_X = 1118,
        IDC_Y = 1003,
        IDC_NEW = 1035,
        IDC_NEW_VERSION = 1036,
        IDC_OVERWRITE = 1037,
        IDC_LAYER_GRID = 1113,
        IDC_SET_TYPE = 1121,
        IDC_SET_UNKNOWN = 1120,
        IDC_ALL_RULES = 1119,
        IDC_CHOSEN_RULES = 1013,
        IDC_ADD = 1114,
        IDC_REMOVE = 1115,
        IDC_ADD_ALL = 1116,
        IDC_REMOVE_ALL = 1117,
        IDC_PREVIEW = 1069,
    };
    explicit CMakeXrefDlg(ui::Wnd* parent = nullptr);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void LoadRegionTree() override;

private:
    bool FillLayerGrid();
    void OnRegionSelChanged(ui::NotifyInfo& info);
    void PickPoint();
    void MoveRules(ui::ListBox& from, ui::ListBox& to, bool all);
    void UpdateMoveButtons();
    void SetSelectedCategories(const std::string& name);
    void Tell(const char* text);

    ui::Edit* m_name = nullptr;
    ui::Edit* m_x = nullptr;
    ui::Edit* m_y = nullptr;
    ui::GridCtrl* m_grid = nullptr;
    ui::ListBox* m_allRules = nullptr;
    ui::ListBox* m_chosenRules = nullptr;
    CXrefMaker m_maker;
    int m_xrefId = 0;
    int m_xrefVersion = 0;
};

}  // namespace folio
