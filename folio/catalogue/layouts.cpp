// The one engine that draws every built-in layout from its table.
#include "catalogue/layouts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>

#include "catalogue/maker.h"
#include "catalogue/row_file.h"

namespace folio::layout {

// Turns a layout table into drawing calls on the maker. For each page the caller runs DrawFrame,
// which visits the frame items in order, and then DrawRows, which runs the early rules, the grid,
// the row cells and the late rules. The two share the maker's state: lines holds the row file,
// rowCount the number of rows, and currentRow the next row to draw. DrawRows starts where the page
// before it stopped, so pages must be drawn in ascending order from currentRow 0. Text, cell and
// rule values pass through the helpers here, which turn missing or unreadable input into empty
// text or 0.
std::string Format(const std::string& format, const std::vector<std::string>& values) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // Both markers take the next value as ready text, so "%d/%d" with "2" and "5" gives "2/5".
        // Any other percent sign is copied as it stands.
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 'd' || format[i + 1] == 's')) {
            // A marker beyond the last value disappears from the output; surplus values are
            // ignored.
            if (next < values.size()) out += values[next];
            ++next;
            ++i;
            continue;
        }
        out.push_back(format[i]);
    }
    return out;
}

// Reads leading digits only, as strtol does: "12 x" gives 12, while empty text, text without a
// number and numbers outside int all give 0. A 0 therefore does not tell a real zero from a bad
// value.
int HeaderNumber(const std::string& text) {
    // strtol sets errno only on failure; without this reset an earlier ERANGE would turn a good
    // number into 0.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The explicit bounds matter where long is wider than int; where both have 32 bits, ERANGE
    // already catches the overflow.
    if (end == text.c_str() || errno == ERANGE || v > 2147483647L || v < -2147483647L - 1) return 0;
    return static_cast<int>(v);
}

namespace {

// Any index outside the lines read, including Text::header's default of -1, gives empty text.
std::string header(const CDwgListMaker& maker, int line) {
    return line >= 0 && static_cast<size_t>(line) < maker.lines.size() ? maker.lines[static_cast<size_t>(line)]
                                                                         : std::string();
}

// Zero-based index of the header line whose number is passed as project id to every data call
// below.
constexpr int kProjectIdLine = 6;

// The visitor for one page's frame items, with one overload for each alternative of FrameItem. It
// also caches the server date and the area and cost pair, so several texts of a frame cost one
// query; the next page starts with a fresh cache. It holds references to the maker and the origin
// and must not outlive them.
struct FrameRun {
    CDwgListMaker& maker;
    const cad::Point3d& origin;
    int k, n;
    bool dateRead = false;
    bool hasDate = false;
    win::DateTime date;
    bool areaRead = false;
    std::string area{}, cost{};

    // The text's value; false when its data call failed.
    bool value(const Text& t, std::string& out) {
        switch (t.value) {
        case TextValue::Fixed: out = t.text; return true;
        case TextValue::Header: out = header(maker, t.header); return true;
        case TextValue::HeaderFormat: out = Format(t.text, {header(maker, t.header)}); return true;
        case TextValue::HeaderNumber:
            out = Format(t.text, {std::to_string(HeaderNumber(header(maker, t.header)))});
            return true;
        case TextValue::Page: out = Format(t.text, {std::to_string(k), std::to_string(n)}); return true;
        case TextValue::PageCount: out = Format(t.text, {std::to_string(n)}); return true;
        case TextValue::CountThenPage: out = Format(t.text, {std::to_string(n), std::to_string(k)}); return true;
        case TextValue::Date:
            if (!dateRead) {
                hasDate = maker.data().serverDate(date);
                // Set after a failed call too, so a frame with several date texts asks the server
                // once at most.
                dateRead = true;
            }
            // Without the server's date the text stays empty.
            out = hasDate ? Format(t.text, {std::to_string(date.year), std::to_string(date.month),
                                            std::to_string(date.day)})
                          : std::string();
            return true;
        case TextValue::DataCall: {
            // A missing or unreadable id line becomes 0, and the data calls are still made with
            // it.
            const int projectId = HeaderNumber(header(maker, kProjectIdLine));
            std::string v;
            // Stays true for calls that report no status; only topProjectName and builderUnit can
            // turn it false and so end the frame.
            bool ok = true;
            switch (t.call) {
            case DataCall::None: break;
            case DataCall::TopProjectName: ok = maker.data().topProjectName(projectId, v); break;
            case DataCall::BuilderUnit: ok = maker.data().builderUnit(projectId, v); break;
            case DataCall::CustomerName: v = maker.data().customerName(projectId); break;
            case DataCall::ParentProjectName: v = maker.data().parentProjectName(projectId); break;
            case DataCall::ProjectArea:
            case DataCall::ProjectCost:
                // One call gives both values of the frame.
                if (!areaRead) {
                    maker.data().areaAndCost(projectId, area, cost);
                    areaRead = true;
                }
                v = t.call == DataCall::ProjectArea ? area : cost;
                break;
            }
            // Without a format the value is used bare. After a failed call the result is still
            // composed, but the Text overload stops before drawing it.
            out = t.text.empty() ? v : Format(t.text, {v});
            return ok;
        }
        }
        return true;
    }

    cad::Point3d at(double dx, double dy) const { return {origin.x + dx, origin.y + dy, origin.z}; }

    // false ends the frame.
    bool operator()(const Polyline& p) {
        // AddPolyline gets no origin, unlike the other drawing calls here, so the offsets must be
        // made absolute first.
        std::vector<cad::Point3d> points;
        for (auto [dx, dy] : p.points) points.push_back(at(dx, dy));
        maker.AddPolyline(points, p.width, false);
        return true;
    }
    bool operator()(const Lines& l) {
        // Entries of at are x offsets for vertical lines and y offsets for horizontal ones; from
        // and to span the other axis.
        for (double v : l.at) {
            if (l.vertical) maker.AddLine(origin, v, l.from, v, l.to);
            else maker.AddLine(origin, l.from, v, l.to, v);
        }
        return true;
    }
    bool operator()(const Text& t) {
        std::string text;
        if (!value(t, text)) return false;
        // Only this call skips an empty text; other empty values still reach AddText.
        if (t.value == TextValue::DataCall && t.call == DataCall::ParentProjectName && text.empty()) return true;
        maker.AddText(origin, t.attachment, t.dx, t.dy, text, t.height, t.width);
        return true;
    }
    bool operator()(const Tick& t) {
        maker.AddTickMark(origin, t.dx, t.dy);
        return true;
    }
    bool operator()(const Emblem& e) {
        maker.DrawEmblem(origin, e.dx, e.dy);
        return true;
    }
    bool operator()(const Logo& l) {
        maker.InsertLogoBlock(origin, l.dx, l.dy, l.block);
        return true;
    }
    bool operator()(const Segment& s) {
        maker.AddLine(origin, s.x0, s.y0, s.x1, s.y1);
        return true;
    }
};

// Returns a reference into f, valid only as long as f lives. The static empty string gives an
// unknown index, such as Cell::second's default of -1, something lasting to refer to.
const std::string& fieldOf(const RowFields& f, int i) {
    static const std::string none;
    switch (i) {
    case 0: return f.seqNo;
    case 1: return f.drawingType;
    case 2: return f.drawingNumber;
    case 3: return f.drawingName;
    case 4: case 5: case 6: case 7: case 8: return f.sheets[i - 4];
    case 9: return f.remark;
    default: return none;
    }
}

// Gives the text of a cell for both the row drawing and the rules. Ticks and the row count yield
// nothing here because drawCells handles them before calling this.
std::string cellText(const Cell& c, const RowFields& f) {
    switch (c.value) {
    case CellValue::Field: return fieldOf(f, c.field);
    case CellValue::FieldPair: return fieldOf(f, c.field) + " " + fieldOf(f, c.second);
    case CellValue::SizeName: return SizeName(f);
    case CellValue::SheetCount: {
        const std::string size = SizeName(f);
        if (size.empty()) return std::to_string(c.sheetDefault);
        // The digit in the size name is the index into sheets: "A3" reads sheets[3]. A mark that
        // is not a number counts as 0 sheets.
        return std::to_string(HeaderNumber(f.sheets[size[1] - '0']));
    }
    case CellValue::FixedText: return c.text;
    case CellValue::FilledField: return fieldOf(f, c.field);
    case CellValue::A1Equivalent: return A1Equivalent(f, c.decimals);
    case CellValue::Tick:
    case CellValue::MarkTick:
    case CellValue::RowCount: return {};
    }
    return {};
}

// A single blank counts as unfilled, the same as empty text.
bool holdsMark(const std::string& s) { return !s.empty() && s != " "; }

// Row 0 is the first line after the header. A row outside the lines read is parsed from empty text
// instead of failing.
RowFields rowAt(const CDwgListMaker& maker, int row) {
    const size_t line = static_cast<size_t>(kRowFileHeaderLines + row);
    return ParseRowFields(row >= 0 && line < maker.lines.size() ? maker.lines[line] : std::string());
}

// Draws the cells of one row that belong to the given half of the line; y is the row's text line
// relative to the page origin, and each cell's dy is added to it.
void drawCells(CDwgListMaker& maker, const Table& table, const cad::Point3d& origin, const RowFields& f, double y,
               int column) {
    for (const Cell& c : table.cells) {
        if (c.column != column) continue;
        if (c.value == CellValue::Tick) maker.AddTickMark(origin, c.dx, y + c.dy);
        else if (c.value == CellValue::MarkTick) {
            // The range check keeps the index within the five sheet fields; a MarkTick cell naming
            // another field draws nothing.
            if (c.field >= 4 && c.field <= 8 && holdsMark(f.sheets[c.field - 4])) maker.AddTickMark(origin, c.dx, y + c.dy);
        } else if (c.value == CellValue::FilledField) {
            if (holdsMark(fieldOf(f, c.field))) maker.AddText(origin, c.attachment, c.dx, y + c.dy, fieldOf(f, c.field), c.height, c.width);
        } else if (c.value == CellValue::RowCount) {
            maker.AddText(origin, c.attachment, c.dx, y + c.dy, std::to_string(maker.rowCount), c.height, c.width);
        } else maker.AddText(origin, c.attachment, c.dx, y + c.dy, cellText(c, f), c.height, c.width);
    }
}

void drawSteps(CDwgListMaker& maker, const Table& table, const cad::Point3d& origin) {
    // Counts ruled lines, not rows: 40 rows at two per line give 20 lines.
    const int lines = table.rowsPerPage / table.rowsPerLine;
    for (const GridStep& step : table.grid.steps) {
        for (int j = 0; j < (step.eachLine ? lines : 1); ++j) {
            // Lines go down the page, so the shift is subtracted: with pitch 8, a horizontal line
            // at 200 is drawn at 184 for j = 2. Vertical lines move both ends instead.
            const double shift = table.pitch * j;
            for (const Lines& l : step.lines)
                for (double v : l.at) {
                    if (l.vertical) maker.AddLine(origin, v, l.from - shift, v, l.to - shift);
                    else maker.AddLine(origin, l.from, v - shift, l.to, v - shift);
                }
        }
    }
}

// Two rows a ruled line: the left half from currentRow on, the right half
// `lines` rows later.
void drawTwoColumnRows(CDwgListMaker& maker, const Table& table, const cad::Point3d& origin) {
    // Fixed before the loop because currentRow grows inside it; the row indices must count from
    // the page's start.
    const int c = maker.currentRow;
    const int lines = table.rowsPerPage / 2;
    for (int j = 0; j < lines; ++j) {
        if (c + j >= maker.rowCount) continue;
        const double y = table.firstTextY - table.pitch * j;
        drawCells(maker, table, origin, rowAt(maker, c + j), y, 0);
        const int right = c + lines + j;
        const size_t line = static_cast<size_t>(kRowFileHeaderLines + right);
        // A right row whose text is empty gets no texts.
        if (right < maker.rowCount && line < maker.lines.size() && !maker.lines[line].empty())
            drawCells(maker, table, origin, rowAt(maker, right), y, 1);
        // Counts two even when the right half is empty, so currentRow can pass rowCount on the
        // last page: 25 rows on a 40-row page leave it at 40.
        maker.currentRow += 2;
    }
}

}  // namespace

std::string A1Equivalent(const RowFields& row, int decimals, double* value) {
    // Each size down halves the sheet's area, so an A0 sheet counts as two A1 and an A4 as an
    // eighth.
    static const double perSheet[5] = {2, 1, 0.5, 0.25, 0.125};
    if (value) *value = 0;
    const std::string size = SizeName(row);
    if (size.empty()) return {};
    const int i = size[1] - '0';
    const double v = perSheet[i] * HeaderNumber(row.sheets[i]);
    if (value) *value = v;
    char buf[64];
    // An A4 sheet is worth 0.125, which two places would cut: three A4 sheets show "0.375" even
    // with decimals 2.
    std::snprintf(buf, sizeof buf, "%.*f", i == 4 && decimals < 3 ? 3 : decimals, v);
    return buf;
}

int DrawFrame(CDwgListMaker& maker, const Table& table, const cad::Point3d& origin, int k, int n) {
    // One object serves all items and is visited as an lvalue, which is what lets its cached
    // values last through the frame.
    FrameRun run{maker, origin, k, n, false, false, {}};
    for (const FrameItem& item : table.frame)
        if (!std::visit(run, item)) return 0;
    return 1;
}

int DrawRows(CDwgListMaker& maker, const Table& table, const cad::Point3d& origin, int k, int n) {
    const int first = maker.currentRow;
    const int end = CDwgListMaker::GetPageEndRow(first, maker.rowCount, table.rowsPerPage);
    // An end at or before first, including the -1 for a negative row count, becomes zero rows.
    // With 45 rows, 20 per page and first 40, end is 45 and present is 5.
    const int present = end > first ? end - first : 0;
    const Grid& g = table.grid;
    for (const RowRule& rule : table.rules) {
        // Early rules get the computed end of the page, since currentRow has not moved yet.
        const Page page{table, origin, k, n, first, end > first ? end : first, &rule};
        if (rule.beforeRows && rule.afterRows) rule.afterRows(maker, page);
    }
    if (g.mode == GridMode::Steps) drawSteps(maker, table, origin);
    if (table.rowsPerLine == 2) {
        drawTwoColumnRows(maker, table, origin);
    } else if (g.mode == GridMode::WholePage) {
        for (double x : g.columns) maker.AddLine(origin, x, g.top, x, g.bottom);
        for (int j = 0; j < table.rowsPerPage; ++j) {
            const double y = g.firstLineY - table.pitch * j;
            maker.AddLine(origin, g.lineFrom, y, g.lineTo, y);
        }
    } else if (maker.rowCount != 0) {
        // The depth follows the rows: top 200, pitch 8 and 5 rows end the columns at 160. Steps
        // tables with one row per line come through here too, so columns listed in such a grid are
        // drawn as well.
        for (double x : g.columns) maker.AddLine(origin, x, g.top, x, g.top - table.pitch * present);
    }
    // Tables with two rows per line were drawn above and skip this loop. Here row sets the
    // position on the page and currentRow picks the data.
    for (int row = 0; table.rowsPerLine == 1 && row < present; ++row) {
        if (g.mode == GridMode::PresentRows) {
            const double y = g.firstLineY - table.pitch * row;
            maker.AddLine(origin, g.lineFrom, y, g.lineTo, y);
        }
        drawCells(maker, table, origin, rowAt(maker, maker.currentRow), table.firstTextY - table.pitch * row, 0);
        ++maker.currentRow;
    }
    for (const RowRule& rule : table.rules) {
        // The clamp is needed because two-column drawing can leave currentRow beyond rowCount, and
        // late rules loop up to endRow.
        const Page page{table, origin, k, n, first, std::min(maker.currentRow, maker.rowCount), &rule};
        if (!rule.beforeRows && rule.afterRows) rule.afterRows(maker, page);
    }
    return 1;
}

namespace {

void keepFirstRowValue(CDwgListMaker& maker, const Page& page) {
    const Cell& c = page.rule->cell;
    // Read on page 1 only and reused afterwards, so a run must begin with k = 1 or the text of an
    // earlier run would remain.
    if (page.k == 1) maker.firstRowText = maker.rowCount > 0 ? cellText(c, rowAt(maker, 0)) : std::string();
    maker.AddText(page.origin, c.attachment, c.dx, c.dy, maker.firstRowText, c.height, c.width);
}

void firstRowOfPage(CDwgListMaker& maker, const Page& page) {
    if (page.endRow <= page.firstRow) return;
    const Cell& c = page.rule->cell;
    maker.AddText(page.origin, c.attachment, c.dx, c.dy, cellText(c, rowAt(maker, page.firstRow)), c.height, c.width);
}

void pageTotal(CDwgListMaker& maker, const Page& page) {
    const Cell& c = page.rule->cell;
    double total = page.rule->extra;
    for (int row = page.firstRow; row < page.endRow; ++row) {
        double v = 0;
        // Only the value is wanted; the unrounded numbers are summed, so the total can differ from
        // the sum of the rounded figures shown in the rows.
        A1Equivalent(rowAt(maker, row), c.decimals, &v);
        total += v;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", total);
    maker.AddText(page.origin, c.attachment, c.dx, c.dy, buf, c.height, c.width);
}

void rowNumbers(CDwgListMaker& maker, const Page& page) {
    const Cell& c = page.rule->cell;
    for (int j = 0; j < page.table.rowsPerPage; ++j)
        maker.AddText(page.origin, c.attachment, c.dx, page.table.firstTextY - page.table.pitch * j + c.dy,
                      std::to_string(j + 1), c.height, c.width);
}

void pageSheetTotal(CDwgListMaker& maker, const Page& page) {
    const Cell& c = page.rule->cell;
    int sheets = 0;
    double a1 = 0;
    for (int row = page.firstRow; row < page.endRow; ++row) {
        const RowFields f = rowAt(maker, row);
        const std::string size = SizeName(f);
        // A row without a marked size adds neither sheets nor area.
        if (!size.empty()) sheets += HeaderNumber(f.sheets[size[1] - '0']);
        double v = 0;
        A1Equivalent(f, 2, &v);
        a1 += v;
    }
    // Format fills by position, so the text must name the sheet count first. Three A4 and one A2
    // sheets give 4 and 0.88, from 0.875.
    maker.AddText(page.origin, c.attachment, c.dx, c.dy, Format(c.text, {std::to_string(sheets), TwoPlacesHalfUp(a1)}),
                  c.height, c.width);
}

}  // namespace

std::string TwoPlacesHalfUp(double value) {
    // Sums of eighths are exact in binary; the margin keeps a sum that lands
    // a hair under a half from rounding down.
    const double cents = std::floor(std::fabs(value) * 100 + 0.5 + 1e-9);
    char buf[64];
    // The sign is left out when the result rounds to zero, so -0.001 gives "0.00". Whole and
    // fractional parts are printed apart: 1305 cents become "13.05".
    std::snprintf(buf, sizeof buf, "%s%.0f.%02.0f", value < 0 && cents > 0 ? "-" : "", std::floor(cents / 100),
                  std::fmod(cents, 100));
    return buf;
}

RowRule RowNumbers(Cell cell) {
    RowRule r{"row numbers of the page", rowNumbers, std::move(cell), 0};
    // The initializer leaves this false; without it the numbers would be drawn after the rows.
    r.beforeRows = true;
    return r;
}
RowRule PageSheetTotal(Cell cell) { return {"page's sheets and A1 equivalents", pageSheetTotal, std::move(cell), 0}; }

RowRule KeepFirstRowValue(Cell cell) { return {"value of the first row", keepFirstRowValue, std::move(cell), 0}; }
RowRule FirstRowOfPage(Cell cell) { return {"page's first row", firstRowOfPage, std::move(cell), 0}; }
RowRule PageTotal(Cell cell, double extra) { return {"page total", pageTotal, std::move(cell), extra}; }

}  // namespace folio::layout
