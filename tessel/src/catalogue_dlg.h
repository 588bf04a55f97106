#pragma once
// Dialog 143: the catalogue rows of a project and specialty, reordered,
// edited, added and removed by the designer, then written to the row file
// and drawn; dialog 145 edits or adds one row, dialog 144 asks for the
// target row of a move.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cad/geom.h"
#include "ui/dialog.h"

namespace tessel {

enum : int {
    IDC_CAT_INSTITUTE = 1069,
    IDC_CAT_RUNNING = 1047,
    IDC_CAT_FINISHED = 1048,
    IDC_CAT_PROJECT = 1068,
    IDC_CAT_SPECIALTY = 1070,
    IDC_CAT_ROWS = 1074,
    IDC_CAT_UP = 1075,
    IDC_CAT_DOWN = 1076,
    IDC_CAT_MOVE_TO = 1077,
    IDC_CAT_REMOVE = 1078,
    IDC_CAT_ADD = 1079,
    IDC_CAT_EDIT = 1080,
    IDC_CAT_CUSTOM = 1072,
    IDC_CAT_TEMPLATE_SETTINGS = 1071,
    IDC_CAT_TEMPLATES = 1073,
    IDC_CAT_STYLE = 1082,
    IDC_CAT_STATUS = 1081,
    IDC_ROW_NUMBER = 1003,
    IDC_ROW_CATEGORY = 1005,
    IDC_ROW_DRAWING_NUMBER = 1006,
    IDC_ROW_NAME = 1086,
    IDC_ROW_COUNT = 1007,
    IDC_ROW_REMARK = 7,
    IDC_ROW_A0 = 1047,
    IDC_ROW_A1 = 1048,
    IDC_ROW_A2 = 1049,
    IDC_ROW_A3 = 1084,
    IDC_ROW_A4 = 1085,
    IDC_MOVE_TARGET = 1083,
};

// One catalogue row: 序号, 图别, 图号, 图纸名称, A0 .. A4, 备注, and its drawing.
struct CatalogueRow {
    std::array<std::string, 10> cells;
    std::intptr_t fileId = 0;
};

// The moves on the rows at the selected indexes (ascending); the moved rows'
// new indexes into selected. false (nothing moved) when refused.
bool MoveRowsUp(std::vector<CatalogueRow>& rows, std::vector<int>& selected);
bool MoveRowsDown(std::vector<CatalogueRow>& rows, std::vector<int>& selected);
// The selected rows as one block before the row at target (1-based).
void MoveRowsTo(std::vector<CatalogueRow>& rows, std::vector<int>& selected, int target);
// 序号 1, 2, ...
void RenumberRows(std::vector<CatalogueRow>& rows);
// The status text of the rows.
std::string CatalogueStatusText(const std::vector<CatalogueRow>& rows);

struct ProjectEntry {
    std::string name, key, parentKey;
    int state = 0;
};

// c:Zlist after its prologue.
int ZlistCommand();

class CEditCatalogueRowDlg : public ui::Dialog {
public:
    CEditCatalogueRowDlg(ui::Wnd* parent, bool addMode, const CatalogueRow& row, int rowCount);

    // Out on OK: 序号, 图别, 图号, 图纸名称, 张数, 备注 and the size (0 A0 .. 4 A4).
    std::string number, category, drawingNumber, name, count, remark;
    int size = 0;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    bool m_add;
    CatalogueRow m_row;
    int m_rows;
};

class CMoveToRowDlg : public ui::Dialog {
public:
    CMoveToRowDlg(ui::Wnd* parent, int rowCount);
    int target = 1;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    int m_rows;
};

class CDrawCatalogueDlg : public ui::Dialog {
public:
    explicit CDrawCatalogueDlg(ui::Wnd* parent);

    std::vector<ProjectEntry> projects;
    std::vector<std::pair<std::string, unsigned>> specialties;  // (name, key)
    std::vector<CatalogueRow> rows;
    std::string uid;
    int stateChoice = 0;
    int projectIndex = 0, specialtyIndex = 0;
    int templateId = 0;
    double scale = 100;
    int layoutCode = 0;
    int customFlag = 1;
    std::string projectNumber;
    cad::Point3d base;
    bool drawn = false;

    bool PickCatalogueBasePoint();
    bool FillProjectList();
    bool FillSpecialtyList();
    void FillCatalogueRows();
    void UpdateCatalogueTotals();

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void showRows(const std::vector<int>& selected);
    std::vector<int> selectedRows() const;
    void onState(int choice);
    void onProject();
    void onUp();
    void onDown();
    void onMoveTo();
    void onRemove();
    void onEdit();
    void onAdd();
    void onTemplates();
    void enableRowButtons();
    void fillTextStyles();
    // Makes the catalogue's own style when it is the one chosen and the drawing lacks it.
    void makeCatalogueStyle(const std::string& chosen);
    const ProjectEntry* chosenProject() const;
    int chosenSpecialtyKey() const;
    std::vector<std::string> rowFileLines();
};

}  // namespace tessel
