#pragma once
// Dialog 144 "添加图纸目录模板": the drawing open in the host becomes a
// catalogue template. Every text of the drawing is paired with a catalogue
// attribute; on OK the template's name and sizes are asked, its rows and the
// drawing itself stored.
#include <vector>

#include "cad/database.h"
#include "query/templates.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace folio {

class CAddDwgListTplDlg : public ui::Dialog {
public:
    enum {
        IDC_TEXTS = 1073, IDC_PAGE_ATTRS = 1074, IDC_ROW_ATTRS = 1075,
        IDC_PAIR_PAGE = 1077, IDC_PAIR_ROW = 1079, IDC_UNPAIR = 1078,
    };
    explicit CAddDwgListTplDlg(ui::Wnd* parent = nullptr);

    // 1 when every listed text is paired and the items are built; 0 (with
    // its message) when storing must not go on.
    int BuildItems(std::vector<DwgListDrawItem>& items);
    // The drawing into the template's BLOB, the document saved under its own
    // name afterwards; 1 on success.
    int SaveTemplateDrawing(int templateId);

    ui::ListCtrl& texts() { return *m_texts; }
    ui::ListCtrl& pageAttributes() { return *m_pageAttrs; }
    ui::ListCtrl& rowAttributes() { return *m_rowAttrs; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnPairPageAttribute() { pair(*m_pageAttrs); }
    void OnPairRowAttribute() { pair(*m_rowAttrs); }
    void OnUnpair();
    void pair(ui::ListCtrl& attributes);
    void listEntities();

    cad::Database* m_db = nullptr;
    std::vector<cad::ObjectId> textIds;
    std::vector<cad::ObjectId> blockRefIds;
    ui::ListCtrl* m_texts = nullptr;
    ui::ListCtrl* m_pageAttrs = nullptr;
    ui::ListCtrl* m_rowAttrs = nullptr;
};

}  // namespace folio
