#pragma once
// The texts of a catalogue template's items: what the add-template dialog
// writes into ObjData for a text and a multi-line text, what the maker reads
// back, and the sheet values of a catalogue row the template's cells show.
#include <string>

#include "cad/geom.h"
#include "catalogue/row_file.h"

namespace folio {

// What the template dialog takes for a template's rows per page and row
// height; a stored row outside them draws nothing.
inline constexpr int kTemplateMinRows = 1;
inline constexpr int kTemplateMaxRows = 100;
inline constexpr double kTemplateMinRowHeight = 5.0;
inline constexpr double kTemplateMaxRowHeight = 20.0;
bool TemplateLayoutFits(int rowsPerPage, double rowHeight);
// Whether the file reads as a drawing.
bool TemplateDrawingReads(const std::string& path);

// The catalogue font a multi-line text's value is wrapped in.
inline constexpr const char* kTemplateFontPrefix = "{\\f宋体|b0|i0|c134|p54;";

struct TextItemData {
    std::string text;
    double height = 0;
    int hMode = 0, vMode = 0;
    cad::Point3d alignment, position;
};
struct MTextItemData {
    std::string contents;
    double height = 0;
    int attachment = 1;
    cad::Point3d location;
    double width = 0;
};

// "text^^height^^h^^v^^ax,ay^^px,py" with the numbers as "%.2f", "%d" and "%.4f".
std::string TextObjData(const TextItemData& d);
// "contents^^height^^attachment^^x,y^^width".
std::string MTextObjData(const MTextItemData& d);
// The fields back; the text is everything before the numbers, so a text
// holding "^^" survives. false when the numbers are not all there.
bool ParseTextItemData(const std::string& objData, TextItemData& d);
bool ParseMTextItemData(const std::string& objData, MTextItemData& d);

// The value with three places, trailing zeros (and a bare point) removed.
std::string TrimZeros(double value);

// The sheets of a row: the last filled size cell (a cell that is neither
// empty nor one blank), its number and the number in A1 sheets.
struct RowSheets {
    int size = -1;  // 0 .. 4 for A0 .. A4, -1 when no cell is filled
    int count = 0;
    double a1 = 0;
};
RowSheets SheetsOf(const RowFields& row);
bool IsFilledSizeCell(const std::string& cell);
// The cell's leading decimal number (0 without one).
int SizeCellNumber(const std::string& cell);

}  // namespace folio
