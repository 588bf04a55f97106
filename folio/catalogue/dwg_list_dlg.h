#pragma once
// Dialog 124 "绘制图纸目录": the designer chooses project, speciality,
// layout and scale, orders and edits the catalogue rows, and on 绘制 writes
// the row file the catalogue maker draws from.
#include <optional>
#include <string>
#include <vector>

#include "query/query_pattern.h"
#include "query/sortable_list.h"
#include "ui/dialog.h"

namespace folio {

class CDwgListDlg : public ui::Dialog {
public:
    enum {
        IDC_INSTITUTE = 1058, IDC_PROJECT = 1030, IDC_SPECIALITY = 1001, IDC_FONT = 1104,
        IDC_RUNNING = 1061, IDC_FINISHED = 1036, IDC_USE_TEMPLATE = 1083, IDC_LAYOUT = 5, IDC_TEMPLATES = 6,
        IDC_ROWS = 1059, IDC_UP = 1062, IDC_DOWN = 1063, IDC_MOVE = 1064, IDC_ADD = 4, IDC_EDIT = 3,
        IDC_REMOVE = 1044, IDC_TOTALS = 1060,
    };
    CDwgListDlg();

    int projectStatus = 0;
    bool useTemplate = false;
    int layoutNo = 0;
    int templateId = 0;
    double scale = 100.0;
    int savedProjectIndex = 0, savedSpecialtyIndex = 0;
    std::vector<unsigned> rowFileIds;
    std::string fontName;
    std::vector<std::string> textStyleNames;
    std::vector<std::string> drawingRows;
    std::string projectNumber;
    std::vector<NameIdItem> activeProjects, finishedProjects, specialties;
    int columnCount = 10;
    int extraSheets = 0;

    CSortableListCtrl& rows() { return *m_list; }
    // The row file's lines as OK writes them (header and rows); false when
    // the signers cannot be read.
    bool BuildRowFileLines(std::vector<std::string>& lines);
    // The totals text of the rows now listed.
    std::string TotalsText();

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // What the rows read last were read for.
    struct RowsKey {
        int project = 0, speciality = 0;
        bool withEdition = false;
        bool operator==(const RowsKey&) const = default;
    };
    std::optional<RowsKey> rowsRead;
    std::vector<unsigned> readFileIds;
    struct ListRow {
        std::vector<std::string> cells;
        unsigned fid = 0;
        bool selected = false;
    };
    std::vector<ListRow> takeRows() const;
    void putRows(const std::vector<ListRow>& rows);
    void renumber();
    int selectedProjectId() const;
    int selectedSpecialityId() const;
    bool fillProjects();
    bool fillSpecialties();
    // Reads the rows of the chosen project and speciality (unless they are
    // the ones read last) and lists them.
    void loadRows();
    void showRows();
    void updateTotals();
    void enableTemplateButtons();
    void onProjectChanged();
    void onStatus(int status);
    void onListClick(int item);
    void onUp();
    void onDown();
    void onMoveTo();
    void onAdd();
    void onEdit();
    void onRemove();
    void onLayout();
    void onTemplates();
    void onDropDown();
    void insertEntered(const std::vector<std::string>& entered, int sizeIndex, unsigned fid);

    int m_userId = 0;
    CSortableListCtrl* m_list = nullptr;
    ui::ComboBox* m_projects = nullptr;
    ui::ComboBox* m_specialities = nullptr;
    ui::ComboBox* m_institutes = nullptr;
    ui::ComboBox* m_fonts = nullptr;
};

}  // namespace folio
