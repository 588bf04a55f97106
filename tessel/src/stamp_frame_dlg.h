#pragma once
// Dialog 133: a system frame put on the working drawing. The designer picks a
// project, checks the title-block values, chooses paper, orientation, ruler,
// scale and corner and places the frame with the mouse; the choices are kept
// in the temporary folder for the next time.
#include <array>
#include <string>
#include <vector>

#include "app.h"
#include "cad/geom.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"
#include "ui/tree_ctrl.h"

namespace tessel {

// Control ids of the dialog.
enum : int {
    IDC_STAMP_PROJECTS = 1025,
    IDC_STAMP_PICK = 1026,
    IDC_STAMP_BAND = 1027,
    IDC_STAMP_UPRIGHT = 1028,
    IDC_STAMP_LYING = 1029,
    IDC_STAMP_ROTATE = 1030,
    IDC_STAMP_RULER = 1031,
    IDC_STAMP_SIZE_A0 = 1032,  // to 1037 "自定义"
    IDC_STAMP_UNUSED_LIST = 1038,
    IDC_STAMP_VARIANTS = 1039,
    IDC_STAMP_SCALE_FIRST = 1040,
    IDC_STAMP_X = 1041,
    IDC_STAMP_CORNER = 1042,
    IDC_STAMP_GRID = 1043,
    IDC_STAMP_Y = 1004,
    IDC_STAMP_HEIGHT = 1005,
    IDC_STAMP_WIDTH = 1008,
    IDC_STAMP_SCALE_SECOND = 1017,
    IDC_STAMP_TAKE_TEXT = 1173,
};

struct PaperVariant {
    const char* name;
    int longSide, shortSide, code;
};
// The variants of a size group 0..5.
const std::vector<PaperVariant>& PaperVariants(int sizeIndex);

// The ten remembered choices, as the settings file holds them.
struct StampSettings {
    std::array<std::string, 10> lines{"0", "1", "0", "1", "0", "0", "1", "100", "0", "1"};
};
std::string StampSettingsPath();
StampSettings LoadStampSettings();
void SaveStampSettings(const StampSettings& s);

// True as soon as one character is not a decimal digit ("" is all digits).
bool IsNotAllDigits(const std::string& text);

struct ProjectItem {
    std::string id, name, parentId;
    bool placed = false;
};

// What the frame is built from.
struct FramePlacement {
    int sizeIndex = 1, variantIndex = 0;
    int longSide = 841, shortSide = 594;  // mm
    int orientation = 1;                  // 0 upright, 1 lying
    bool ruler = false;
    int first = 1, second = 100;
    int corner = 0;
    cad::Point3d at;
};

// The title block's scale along one side: a block clearly smaller than the
// room keeps its size, one within a tenth of it or larger fills it.
double TitleBlockFactor(double side, double room);
// The placed frame as a rectangle of the drawing: P, then the opposite corner.
void PlacedFrameBox(const FramePlacement& p, double (&box)[4]);
// Builds the frame block of the entry, inserts it and fills the entry's
// orientation, corner and paper code; running is the frame's list index.
void BuildSystemFrame(const FramePlacement& p, FrameEntry& entry, int running);

// The two-column attribute grid: header, then one row per attribute, the
// system's kinds read-only and the others combo cells of their choices.
void SetUpAttributeGrid(ui::GridCtrl& grid);
void FillAttributeRows(ui::GridCtrl& grid, const std::vector<FrameAttribute>& attributes);
// Lets the user select objects and joins the texts of the TEXT and MTEXT
// ones (after an mtext's last ";") by ","; false when none was found or the
// selection was cancelled.
bool PickedTexts(std::string& joined);

class CStampFrameDlg : public ui::Dialog {
public:
    explicit CStampFrameDlg(ui::Wnd* parent);

    FrameEntry entry;
    std::vector<ProjectItem> projects;
    StampSettings settings;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void fillProjectTree();
    void addSubProjects(const std::string& parentId, ui::HTREEITEM node);
    void onProjectSelected();
    void loadProjectFrame(int listIndex);
    void selectSize(int sizeIndex);
    void onVariant();
    void onTakeText();
    void pickInsertionPoint(bool atOpening);
    bool readPlacement(FramePlacement& p, bool quiet);
    void preview(const FramePlacement& p);
    cad::Point3d trackOutline(const cad::Point3d& start, double w, double h, int corner);

    ui::TreeCtrl m_tree;
    ui::GridCtrl m_grid;
    int m_sizeIndex = 1;
    int m_orientation = 1;
    int m_clickedRow = -1;
    bool m_start = true;
};

}  // namespace tessel
