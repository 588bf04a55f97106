#pragma once
// The editor of one old title-block template: a modeless window that stays
// open while the user picks the frame and the label and value boxes in the
// drawing, and saves the template on OK. It deletes itself when its window
// goes.
#include <string>
#include <vector>

#include "cad/geom.h"
#include "history/stamp_geometry.h"
#include "ui/dialog.h"

namespace ui {
class GridCtrl;
}

namespace folio {

class COldStampDefDlg : public ui::Dialog {
public:
    enum {
        IDD = 136,
        IDC_NAME = 1008,
        IDC_REMARKS = 1009,
        IDC_SIZE = 1000,
        IDC_DELETE_ATTR = 1089,
        IDC_ADD_ATTR = 1014,
        IDC_NEW_ATTR = 1092,
        IDC_GRID = 1025,
        IDC_PICK_FRAME = 1087,
        IDC_FRAME = 1088,
        IDC_FRAME_PLINE = 1094,
        IDC_PICK_BOX = 1090,
        IDC_EXPLODED = 1095,
        IDC_MIN_MATCH = 1106
    };
    // Mode 0 a new template; mode 1 the template of that id, its size text
    // ("A0" .. "A4") and name as the list shows them.
    COldStampDefDlg(int mode, int templateId = 0, std::string sizeText = {}, std::string name = {},
                    ui::Wnd* parent = nullptr);
    ~COldStampDefDlg() override;

    void OnPickFrame();
    void OnPickBox();
    // A box cell shows both its lines whole: its column and its row grow to
    // them, never below the sizes they were given.
    void fitBoxCell(int row, int col);
    void fitGridWidth();
    void OnAddAttribute();
    void OnDeleteAttribute();
    void OnGridClick(int row, int col);
    void OnGridDblClick(int row, int col);
    void OnGridSelChanging(int row, int col);
    void BlinkBox(double x1, double y1, double x2, double y2);
    void SetEntryBox(bool labelBox, const cad::Point3d& a, const cad::Point3d& b, int row);
    // The frame against its sheet and the boxes inside it; on success the
    // template in template units, the editor's own picks unchanged.
    bool CheckGeometry(dbops::HistoryTemplate& t, std::vector<dbops::HistoryTemplateAttr>& attrs);
    // The template row and every attribute row in one transaction.
    bool SaveTemplate(dbops::HistoryTemplate& t, const std::vector<dbops::HistoryTemplateAttr>& attrs);

    int m_mode;
    int m_templateId;
    std::string m_sizeText;
    std::string m_name;
    std::string m_remarks;
    std::string m_frameText;
    bool m_framePicked = false;
    StampFrame m_frame;
    double m_scale = 0;
    int m_framePline = 0;
    int m_exploded = 0;
    int m_minMatch = 3;
    std::string m_newAttrName;
    int m_curRow = -1, m_curCol = -1;
    std::vector<OldStampAttrRow> m_entries;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

private:
    void InitAttributeGrid();
    void loadTemplate();
    void fillRow(int row, const OldStampAttrRow& e);
    void setComboCell(int row, int col, bool combo);
    void tell(const std::string& text);
    ui::GridCtrl* m_grid = nullptr;
};

}  // namespace folio
