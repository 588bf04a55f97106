#pragma once
// Built-in catalogue layouts as data: one table per layout, read by one
// engine. A table lists the page frame's items in drawing order and how the
// rows fill the page's table; behaviours only some layouts have are named
// row rules.
#include <string>
#include <variant>
#include <vector>

#include "cad/geom.h"
#include "catalogue/row_file.h"

namespace folio {

class CDwgListMaker;

namespace layout {

// Where a frame text comes from.
enum class TextValue {
    Fixed,         // text as it stands
    Header,        // header line `header` of the row file
    HeaderFormat,  // text with "%s" = header line `header`
    HeaderNumber,  // text with "%d" = header line `header` read as a number
    Page,          // text with "%d" = page number k, then page count n
    PageCount,     // text with "%d" = page count n
    CountThenPage, // text with "%d" = page count n, then page number k
    Date,          // text with "%d" = the server's year, month, day
    DataCall,      // the value of `call` (in `text`'s "%s" when text is given);
                   // a failed call ends the frame with 0
};
// TopProjectName and BuilderUnit can fail; the others never stop a frame.
// ParentProjectName draws nothing when there is none.
enum class DataCall { None, TopProjectName, BuilderUnit, CustomerName, ParentProjectName, ProjectArea, ProjectCost };

struct Polyline {  // closed, through offsets from the page origin
    std::vector<std::pair<double, double>> points;
    double width = 0;
};
struct Lines {  // one line per entry of at
    bool vertical = false;
    std::vector<double> at;
    double from = 0, to = 0;
};
struct Text {
    TextValue value = TextValue::Fixed;
    std::string text;
    int header = -1;
    DataCall call = DataCall::None;
    double dx = 0, dy = 0;
    int attachment = 5;
    double height = 3, width = 0;
};
struct Tick {
    double dx = 0, dy = 0;
};
struct Emblem {
    double dx = 0, dy = 0;
};
struct Logo {
    double dx = 0, dy = 0;
    std::string block;
};
struct Segment {  // one line between two offsets, at any slope
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
using FrameItem = std::variant<Polyline, Lines, Text, Tick, Emblem, Logo, Segment>;

// What a row cell shows.
enum class CellValue {
    Field,       // field `field` of the row (0 seqNo .. 9 remark, the rest)
    FieldPair,   // field `field`, a blank, field `second`
    SizeName,    // "A0".."A4" of the last filled sheet field
    SheetCount,  // the number in that field, `sheetDefault` when none
    Tick,        // a tick mark at the cell's anchor
    FixedText,   // `text` on every row
    MarkTick,    // a tick mark when field `field` (a sheet field) holds a mark
    A1Equivalent,  // the marked size's sheets in A1 sheets, `decimals` places
                   // (A4 three at least); empty without a mark
    FilledField, // field `field` (a sheet field) when it is filled, else nothing drawn
    RowCount,    // the catalogue's row count
};
struct Cell {
    CellValue value = CellValue::Field;
    int field = 0, second = -1;
    double dx = 0;
    int attachment = 4;
    double height = 3, width = 0;
    int sheetDefault = 0;
    double dy = 0;     // from the row's text line
    std::string text{};  // FixedText
    int column = 0;    // which row of a line of two (see Table::rowsPerLine)
    int decimals = 2;  // A1Equivalent
};

// How the table's lines are drawn.
enum class GridMode {
    PresentRows,  // column lines as deep as the page's rows (none without rows), a row line before each row
    WholePage,    // every column and row line of the page, whatever the rows
    Steps,        // the steps in order, whatever the rows (none: the frame rules the table)
};
// Lines of the grid, once or once for each line of the page, pitch lower each time.
struct GridStep {
    std::vector<Lines> lines;
    bool eachLine = false;
};
struct Grid {
    GridMode mode = GridMode::PresentRows;
    std::vector<double> columns;
    double top = 0, bottom = 0;  // bottom: WholePage only
    double lineFrom = 0, lineTo = 0;
    double firstLineY = 0;  // row line j at firstLineY - pitch * j
    std::vector<GridStep> steps{};  // Steps only
};

struct Page;
// A behaviour some layouts add to the rows (two columns, first-row numbers,
// page totals): it runs after the rows of a page are drawn.
struct RowRule {
    const char* name;
    void (*afterRows)(CDwgListMaker& maker, const Page& page);
    Cell cell{};  // what the rule draws and where (dx, dy from the page origin)
    double extra = 0;
    bool beforeRows = false;  // runs before the page's rows are drawn
};
// The rules any table can use:
// the field cell.field of the catalogue's row 0, kept in the maker's
// firstRowText for the whole run (empty without rows), drawn on every page;
RowRule KeepFirstRowValue(Cell cell);
// the field cell.field of the page's first row, when the page has one;
RowRule FirstRowOfPage(Cell cell);
// the A1 equivalents of the page's rows (cell.decimals as in the rows) plus
// extra, "%.2f".
RowRule PageTotal(Cell cell, double extra);
// the numbers 1 to rowsPerPage at cell.dx in every row band of the page,
// whatever its rows, drawn before them;
RowRule RowNumbers(Cell cell);
// cell.text with "%d" = the page's sheets and "%s" = their A1 equivalents,
// two places rounded half up.
RowRule PageSheetTotal(Cell cell);

struct Table {
    int number = 0;
    const char* frameName = "";  // the operations the table stands for
    const char* rowsName = "";
    int rowsPerPage = 1;
    double pitch = 8;
    double originDx = 0;  // the page origin's x offset from the base point
    std::vector<FrameItem> frame;
    Grid grid;
    double firstTextY = 0;  // row k's texts at firstTextY - pitch * k
    std::vector<Cell> cells;
    std::vector<RowRule> rules;
    // Rows of one ruled line: 2 puts row c + j in line j's left half (cells of
    // column 0) and row c + lines + j in its right half (column 1), lines =
    // rowsPerPage / 2; the maker's currentRow grows by 2 for each line with a
    // left row.
    int rowsPerLine = 1;
};

// A page being drawn.
struct Page {
    const Table& table;
    cad::Point3d origin;
    int k = 1, n = 1;
    int firstRow = 0, endRow = 0;
    const RowRule* rule = nullptr;  // the rule now run
};

// The table of built-in layout n; null when the layout has none yet.
const Table* BuiltIn(int n);
// The tables each source of tables adds, collected by BuiltIn.
std::vector<Table> TablesOfLayouts0And1();
std::vector<Table> TablesOfLayouts2To11();
std::vector<Table> TablesOfLayouts12To17();

// The page frame: 1, or 0 when a data call failed (what was drawn stays).
int DrawFrame(CDwgListMaker& maker, const Table& table, const cad::Point3d& origin, int k, int n);
// The page's rows from the maker's currentRow on; always 1.
int DrawRows(CDwgListMaker& maker, const Table& table, const cad::Point3d& origin, int k, int n);

// "%d" and "%s" replaced in order by the values, nothing else read.
std::string Format(const std::string& format, const std::vector<std::string>& values);
// A header value read as a decimal number; 0 when it is none.
int HeaderNumber(const std::string& text);
// The A1 equivalent of the row's marked size as shown with that many places
// (A4 three at least), and its value; "" and 0 without a mark.
std::string A1Equivalent(const RowFields& row, int decimals, double* value = nullptr);
// The value with two places, a half going upwards (0.125 gives "0.13").
std::string TwoPlacesHalfUp(double value);

}  // namespace layout
}  // namespace folio
