#pragma once
// Catalogue templates: dialog 146 lists them and gives the chosen one and the
// catalogue scale; dialog 161 builds one from the frame block and texts of
// the working drawing; dialog 147 holds a template's name and numbers.
#include <memory>
#include <string>
#include <vector>

#include "cad/geom.h"
#include "ui/dialog.h"
#include "vaultdb_exports.h"

namespace cad {
class Database;
class DrawingView;
}  // namespace cad

namespace tessel {

enum : int {
    IDC_TPL_LIST = 1091,
    IDC_TPL_CURRENT = 1093,
    IDC_TPL_SCALE = 1092,
    IDC_TPL_PREVIEW = 1087,
    IDC_TPL_ADD = 1088,
    IDC_TPL_DELETE = 1089,
    IDC_TPL_MODIFY = 1090,
    IDC_TPL_ENTITIES = 1103,
    IDC_TPL_FRAME_ATTRS = 1057,
    IDC_TPL_RECORD_ATTRS = 1104,
    IDC_TPL_TAKE_FRAME = 1105,
    IDC_TPL_TAKE_RECORD = 1107,
    IDC_TPL_CLEAR = 1106,
    IDC_TPL_NAME = 1094,
    IDC_TPL_REMARK = 1006,
    IDC_TPL_RECORDS = 1004,
    IDC_TPL_HEIGHT = 1005,
};

using DwgListDrawItem = vaultdb::DwgListObjItem;

// The "^^" fields of a template text, lengths divided by scale and points
// taken from origin: a single-line text (alignment point, then insertion
// point) and a multi-line text.
std::string SingleTextData(const std::string& text, double height, int horizontal, int vertical,
                           const cad::Point3d& alignment, const cad::Point3d& insertion, const cad::Point3d& origin,
                           double scale);
std::string MultiTextData(const std::string& contents, double height, int attachment, const cad::Point3d& insertion,
                          double width, const cad::Point3d& origin, double scale);
// What the entity list shows of an mtext's contents: after the last ";",
// without a closing "}".
std::string MultiTextShown(const std::string& contents);

// The stored drawing of a template in the host's drawing view.
class CCatalogueTemplatePreviewDlg : public ui::Dialog {
public:
    CCatalogueTemplatePreviewDlg(ui::Wnd* parent, std::unique_ptr<cad::Database> drawing);
    ~CCatalogueTemplatePreviewDlg() override;

    cad::DrawingView* viewer() const { return m_view; }
    const cad::Database* drawing() const { return m_drawing.get(); }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    std::unique_ptr<cad::Database> m_drawing;
    cad::DrawingView* m_view = nullptr;
};

class CCatalogueTemplateInfoDlg : public ui::Dialog {
public:
    explicit CCatalogueTemplateInfoDlg(ui::Wnd* parent);

    std::string name, remark;
    int recordNum = 20;
    double recordHeight = 8.0;
    bool isNew = false;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
};

class CAddCatalogueTemplateDlg : public ui::Dialog {
public:
    explicit CAddCatalogueTemplateDlg(ui::Wnd* parent);

    // The template items: the block references first, then one per text row.
    std::vector<DwgListDrawItem> items;
    cad::Point3d origin;
    double scale = 100;

    void CollectTemplateEntities();
    bool SaveCatalogueTemplate();

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void takeAttribute(int listId);
    void clearAttribute();
    size_t m_textItemsFrom = 0;  // index of the first text item
};

class CCatalogueTemplateManagerDlg : public ui::Dialog {
public:
    CCatalogueTemplateManagerDlg(ui::Wnd* parent, int templateId, double scale);

    int templateId;
    double scale;

    void FillTemplateList();

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // False (after its message, the value set back to 100) when not above 0.
    bool checkScale();
    void onSelect();
    void onDelete();
    void onModify();
    void onPreview();
    void selectRow(int row);

    std::vector<std::string> m_names, m_remarks;
    std::vector<unsigned> m_ids, m_recordNums;
    std::vector<double> m_heights;
};

}  // namespace tessel
