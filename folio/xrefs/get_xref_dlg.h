#pragma once
// Dialog 177 "引用参照工具": browses the reference drawings generated for a
// project, a planning region and a speciality, with their insertion points.
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "xrefs/xref_maker.h"
#include "xrefs/xref_tool_dlg.h"

namespace folio {

class CGetXrefDlg : public CXrefToolDlg {
public:
    enum : int { IDC_XREF_LIST = 1125, IDC_LAYER_GRID = 1113, IDC_PREVIEW = 1069 };
    explicit CGetXrefDlg(ui::Wnd* parent = nullptr);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    void LoadXrefList();
    ui::ListCtrl* m_xrefs = nullptr;
    ui::GridCtrl* m_layers = nullptr;
    CXrefMaker m_maker;
};

}  // namespace folio
