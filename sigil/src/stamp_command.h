#pragma once
// The frame placement command: the dialog state that lasts while the module
// is loaded, the values a new frame starts with (bar code, defaults, values
// carried over from the last frame), the request dialog's loop with its
// picks in the drawing, and the command's steps.
#include <string>
#include <vector>

#include "frame_builder.h"
#include "frames.h"
#include "template_list.h"

namespace ui {
class Wnd;
}

namespace sigil {

// One row of a size list of the dialog.
struct SizeRow {
    std::string name;
    int height = 0;  // the long side, mm
    int width = 0;   // the short side
    int code = -1;   // the paper size code; -1 for the custom rows
};
// The rows of a size group: 0..4 A0..A4, 5 the custom rows (the first of
// them holds the sizes the user types).
std::vector<SizeRow>& SizeGroupRows(int group);
inline constexpr int kCustomGroup = 5;

// What the dialog remembers from one STAMP to the next.
struct FrameDialogState {
    int lastListMode = 2;
    int baseCorner = 3;
    int sizeGroup = 1;
    int sizeRow[6] = {0, 0, 0, 0, 0, 0};
    bool upright = false;
    bool ninetyDegree = false;
    bool ruler = false;
    int scaleLeft = 1, scaleRight = 100;
    double x = 0, y = 0;
    int selectedAttribute = -1;
    int currentTemplate = 0;
};
FrameDialogState& FrameDialog();
// Back to the values of a fresh load (the module's start).
void ResetFrameDialog();

// Frame width and height in drawing units of the outline: W·s by H·s
// upright, H·s by W·s lying, s = right / left.
void FrameOutlineSize(const FrameDialogState& state, int width, int height, double& w, double& h);
// The rectangle with the base corner at (x, y).
void FrameOutlineRect(double x, double y, double w, double h, int corner, double (&rect)[4]);

// "*0000000123*" of the next counter number into the attribute "条形码" of
// the template entry; with retry a failed take is tried three more times
// (50 ms apart) before message 42. Other attributes are left alone.
void BarCodeValue(int templateIndex, const std::string& attributeName, std::string& value, bool retry);
// A new sheet's record: its bar-code attribute takes the next number, as
// BarCodeValue gives it. Untouched when no number can be had.
void GiveNewBarCode(FrameRecord& record);
// The speciality default, then the stage's users, of an attribute.
void DefaultAttributeValue(int templateId, const std::string& attributeName, std::string& value);
// Typed values of the old entries into the new ones of the same template
// and attribute count; the drawing number of justUsed (a template id, 0 for
// none) is raised by one.
void CarryOverTemplateValues(const std::vector<StampTemplateEntry>& oldList, int oldCount,
                             std::vector<StampTemplateEntry>& newList, int newCount, int justUsed);
// Reloads the module's template list with the mode, the typed values carried
// over: its count, 0 (the old list kept) when the mode gives no template.
int ReloadTemplateList(int mode);

// Shows dialog 108 until the user confirms or cancels, running the drag and
// the picks it asks for: 0 with the request filled, any other value when
// cancelled.
int RunFrameRequestDialog(ui::Wnd* mainWindow, std::vector<StampTemplateEntry>& list, int count,
                          FrameRequest& request);
// Fills the request from the dialog state.
void FillFrameRequest(const std::vector<StampTemplateEntry>& list, FrameRequest& request);

// The body of STAMP after the command frame's steps.
void PlaceFrameCommand();

}  // namespace sigil
