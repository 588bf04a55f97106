#pragma once
// Built-in catalogue layouts as data: one table per layout, read by one
// engine. A table lists the page frame's items in drawing order and how the
// rows fill the page's table; behaviours only some layouts have are named
// row rules.
#include <string>
#include <variant>
#include <vector>

#include "cad/geom.h"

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
    Date,          // text with "%d" = the server's year, month, day
    DataCall,      // the value of `call`; a failed call ends the frame with 0
};
enum class DataCall { None, TopProjectName, BuilderUnit };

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
using FrameItem = std::variant<Polyline, Lines, Text, Tick, Emblem, Logo>;

// What a row cell shows.
enum class CellValue {
    Field,       // field `field` of the row (0 seqNo .. 9 remark, the rest)
    FieldPair,   // field `field`, a blank, field `second`
    SizeName,    // "A0".."A4" of the last filled sheet field
    SheetCount,  // the number in that field, `sheetDefault` when none
    Tick,        // a tick mark at the cell's anchor
};
struct Cell {
    CellValue value = CellValue::Field;
    int field = 0, second = -1;
    double dx = 0;
    int attachment = 4;
    double height = 3, width = 0;
    int sheetDefault = 0;
};

// How the table's lines are drawn.
enum class GridMode {
    PresentRows,  // column lines as deep as the page's rows (none without rows), a row line before each row
    WholePage,    // every column and row line of the page, whatever the rows
};
struct Grid {
    GridMode mode = GridMode::PresentRows;
    std::vector<double> columns;
    double top = 0, bottom = 0;  // bottom: WholePage only
    double lineFrom = 0, lineTo = 0;
    double firstLineY = 0;  // row line j at firstLineY - pitch * j
};

struct Page;
// A behaviour some layouts add to the rows (two columns, first-row numbers,
// page totals): it runs after the rows of a page are drawn.
struct RowRule {
    const char* name;
    void (*afterRows)(CDwgListMaker& maker, const Page& page);
};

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
};

// A page being drawn.
struct Page {
    const Table& table;
    cad::Point3d origin;
    int k = 1, n = 1;
    int firstRow = 0, endRow = 0;
};

// The table of built-in layout n; null when the layout has none yet.
const Table* BuiltIn(int n);

// The page frame: 1, or 0 when a data call failed (what was drawn stays).
int DrawFrame(CDwgListMaker& maker, const Table& table, const cad::Point3d& origin, int k, int n);
// The page's rows from the maker's currentRow on; always 1.
int DrawRows(CDwgListMaker& maker, const Table& table, const cad::Point3d& origin, int k, int n);

// "%d" and "%s" replaced in order by the values, nothing else read.
std::string Format(const std::string& format, const std::vector<std::string>& values);
// A header value read as a decimal number; 0 when it is none.
int HeaderNumber(const std::string& text);

}  // namespace layout
}  // namespace folio
