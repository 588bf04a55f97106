#pragma once
// Dialog 199 "设校审图档管理": the design drawing of the open drawing and every
// stored review copy of it, each review copy brought in afresh as a review
// reference that the user switches on and off.
#include <vector>

#include "cad/editor.h"
#include "ui/color_list_ctrl.h"
#include "ui/dialog.h"

namespace folio {

class CComXrefDlg : public ui::Dialog {
public:
    enum : int { IDC_RELATED_LIST = 1145 };
    explicit CComXrefDlg(ui::Wnd* parent = nullptr);

    struct Element {
        long fileId;
        int kind;  // 1 a frame of the design drawing, 2 a design reference
    };
    // The row's reference: id and number ("_Strakvel_<id>_<number>").
    struct RowKey {
        long id = 0;
        int number = 0;
    };
    // Packs a row's key into the list's item data, ids and numbers of 32 bits each.
    static std::intptr_t PackKey(long id, int number);
    static RowKey UnpackKey(std::intptr_t data);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    bool ScanDrawing(cad::Editor& ed);
    void OnListClick(ui::NotifyInfo& info);
    ui::CColorListCtrl* m_list = nullptr;
    ui::ImageList m_images;
    std::vector<cad::ObjectId> m_frames;  // one per element while the drawing is a design drawing
    bool m_isDesignDrawing = false;
    long m_fileId = -1;
    int m_fileKind = -1;
    std::vector<Element> m_elements;
    std::vector<unsigned> m_rowElement;
};

}  // namespace folio
