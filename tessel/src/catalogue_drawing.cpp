/*
 * Reads the catalogue row file and draws it as template pages. DrawCatalogue splits the lines into
 * a header and "$"-separated rows, gets the template's items from the library and works through
 * them page by page. A block item becomes an insert, a page text is drawn once, and a row text is
 * drawn once for each row of that page. The numeric code of an item picks its value, from
 * CatalogueFieldText for page texts and CatalogueCellText for row texts. One CatalogueContext is
 * updated at the start of each page, so its page number and totals must be set before any text is
 * made.
 */
#include "catalogue_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "app.h"
#include "cad/sds_resbuf.h"
#include "catalogue_text.h"
#include "dbops/text/line_files.h"
#include "dbops/text/numbers.h"
#include "drawing_walk.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"
#include "win/files.h"

namespace tessel {

namespace sds = cad::sds;
using catalogue_text::fmt;
using catalogue_text::field;
using catalogue_text::split;

namespace {

// Opens a brace group, so whoever prepends it must also append the closing "}".
constexpr const char* kMTextPrefix = "{\\f宋体|b0|i0|c134|p54;";
constexpr const char* kSizes[] = {"A0", "A1", "A2", "A3", "A4"};
constexpr double kA1Factors[] = {2, 1, 0.5, 0.25, 0.125};

// A single blank counts as unset just like an empty cell, but "0" counts as set.
bool sizeSet(const std::string& cell) { return !cell.empty() && cell != " "; }

// Takes the leading number and ignores what follows it; the fallback is used only when no number
// can be read at the start.
double number(const std::string& text, double fallback) {
    if (text.empty()) return fallback;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? fallback : v;
}

// "12.5,30" gives (12.5, 30, 0); z is always 0 because the page origin supplies the height later.
cad::Point3d pointText(const std::string& text) {
    const auto xy = split(text, ",");
    return {number(field(xy, 0), 0), number(field(xy, 1), 0), 0};
}

std::string trimZero(double v) { return dbops::trimZeroToStr(v); }

// A template text's fields, with the defaults of a field that is missing.
struct TextItem {
    std::string text;
    double height = 2.5;
    // horizontal, vertical and alignment serve single-line text only, attachment and width
    // multi-line text only.
    int horizontal = 0, vertical = 2, attachment = 5;
    cad::Point3d alignment, insertion;
    double width = 0;
};

// Field order is text, height, horizontal, vertical, alignment point, insertion point, separated
// by "^^".
TextItem parseSingle(const std::string& data) {
    const auto f = split(data, "^^");
    TextItem t;
    t.text = field(f, 0);
    t.height = number(field(f, 1), 2.5);
    t.horizontal = static_cast<int>(number(field(f, 2), 0));
    t.vertical = static_cast<int>(number(field(f, 3), 2));
    t.alignment = pointText(field(f, 4));
    t.insertion = pointText(field(f, 5));
    return t;
}

// The order differs from parseSingle after the height: attachment, insertion point, width. The two
// parsers are therefore not interchangeable.
TextItem parseMulti(const std::string& data) {
    const auto f = split(data, "^^");
    TextItem t;
    t.text = field(f, 0);
    t.height = number(field(f, 1), 2.5);
    t.attachment = static_cast<int>(number(field(f, 2), 5));
    t.insertion = pointText(field(f, 3));
    t.width = number(field(f, 4), 0);
    return t;
}

// Template coordinates are scaled, but down is already in drawing units and is subtracted as it
// is. With origin y 0, p.y 200, scale 100 and down 800, y becomes 19200.
cad::Point3d placed(const cad::Point3d& p, const cad::Point3d& origin, double scale, double down) {
    return {origin.x + p.x * scale, origin.y + p.y * scale - down, origin.z};
}

// Both points are moved, because TEXT with a non-zero group 72 or 73 is positioned by its
// alignment point (11) and not by its insertion point (10).
void makeText(const TextItem& t, const std::string& text, const cad::Point3d& origin, double scale, double down,
              double widthFactor, const std::string& style) {
    sds::entmake(ResBuf{sds::Item(0, "TEXT"), sds::Item(10, placed(t.insertion, origin, scale, down)),
                        sds::Item(11, placed(t.alignment, origin, scale, down)), sds::Item(72, t.horizontal),
                        sds::Item(73, t.vertical), sds::Item(40, t.height * scale), sds::Item(41, widthFactor),
                        sds::Item(1, text), sds::Item(7, style)});
}

// Group 41 is the width of the text box here, so it is scaled, whereas in TEXT it is a plain width
// factor.
void makeMText(const TextItem& t, const std::string& contents, const cad::Point3d& origin, double scale, double down,
               const std::string& style) {
    sds::entmake(ResBuf{sds::Item(0, "MTEXT"), sds::Item(10, placed(t.insertion, origin, scale, down)),
                        sds::Item(40, t.height * scale), sds::Item(41, t.width * scale), sds::Item(71, t.attachment),
                        sds::Item(7, style), sds::Item(1, contents)});
}

}  // namespace

std::string CatalogueRowFilePath() {
    std::string temp;
    Vaultdb().GetZTempPath(260, temp);
    // The name is appended without a separator, so the temp path has to end in one.
    return temp + "zlistTemp.txt";
}

// The same file FolioArx reads and writes, GBK of an older installation included.
bool ReadCatalogueRowFile(const std::string& path, std::vector<std::string>& lines) {
    const auto content = win::ReadRegularFile(path);
    if (!content) return false;
    lines = dbops::LinesOfText(*content);
    return true;
}

bool WriteCatalogueRowFile(const std::string& path, const std::vector<std::string>& lines) {
    return win::ReplaceFile(path, dbops::TextOfLines(lines));
}

// Rounds up: 41 rows at 20 a page give (41 + 19) / 20 = 3. No rows still give one page, so that
// the page texts are drawn.
int CataloguePages(int rows, int perPage) {
    if (perPage <= 0 || rows <= 0) return 1;
    return (rows + perPage - 1) / perPage;
}

int SheetCount(const std::string& cell) { return std::clamp(dbops::AtoiLike(cell), 0, kMaxSheetCount); }

// Cells 4 to 8 hold A0 to A4. With "2" in A0 and "4" in A3 the row has 6 sheets, an A1 equivalent
// of 2 * 2 + 4 * 0.25 = 5, and the label A3.
RowSheets SheetsOfRow(const std::string& rowLine) {
    const auto cells = split(rowLine, "$");
    RowSheets r;
    for (size_t k = 0; k < 5; ++k) {
        const std::string& cell = field(cells, 4 + k);
        if (!sizeSet(cell)) continue;
        const int count = SheetCount(cell);
        r.sizeLabel = kSizes[k];
        r.sheets += count;
        r.a1Equivalent += count * kA1Factors[k];
    }
    return r;
}

std::string CatalogueFieldText(int code, const CatalogueContext& c) {
    auto line = [&](size_t i) { return field(c.lines, i); };
    const win::DateTime& t = c.serverTime;
    switch (code) {
    case 1: return line(1);
    case 3: return line(5);
    case 4: return line(7);
    case 6: return line(8);
    case 14: return trimZero(c.totals.a1Equivalent);
    case 22: return line(10);
    case 23: return line(13);
    case 24: return line(12);
    case 25: return line(16);
    case 26: return line(14);
    case 27: return line(15);
    case 29: return fmt("%d年%d月", t.year, t.month);
    case 30: return fmt("%d年%d月%d日", t.year, t.month, t.day);
    case 31: return fmt("%d.%d", t.year, t.month);
    case 32: return fmt("%d.%d.%d", t.year, t.month, t.day);
    case 33: return fmt("%d", c.page);
    case 34: return fmt("%d", c.pages);
    // Counts the rows of the whole catalogue, not of the page; the comparison keeps the unsigned
    // subtraction from wrapping when there are fewer than 20 lines.
    case 46: return fmt("%d", c.lines.size() > kRowFileHeader ? static_cast<int>(c.lines.size() - kRowFileHeader) : 0);
    case 47: return fmt("%d", t.year);
    case 48: return fmt("%d", t.month);
    case 49: return fmt("%d", t.day);
    case 50: return line(9);
    case 51: return fmt("%.0f", c.totals.sheets);
    default: return {};
    }
}

std::string CatalogueCellText(int code, const std::string& rowLine, bool multiLine, const std::string& prefix,
                              const std::string& templateText) {
    const auto cells = split(rowLine, "$");
    const RowSheets sheets = SheetsOfRow(rowLine);
    auto wrap = [&](const std::string& value) { return multiLine ? prefix + value + "}" : value; };
    // Empty for an unset size, but "0" for a set cell that counts nothing, so callers can tell the
    // two apart.
    auto countOf = [&](size_t k) {
        const std::string& cell = field(cells, 4 + k);
        return sizeSet(cell) ? fmt("%d", SheetCount(cell)) : std::string();
    };
    switch (code) {
    case 7: return wrap(field(cells, 0));
    case 8: return wrap(field(cells, 1));
    case 10: return wrap(field(cells, 3));
    case 11: return wrap(field(cells, 2));
    case 13: return wrap(sheets.sizeLabel);
    case 15: return wrap(trimZero(sheets.a1Equivalent));
    case 16:
    case 17:
    case 18:
    case 19:
    case 20: {
        // Codes 16 to 20 map to A0 to A4, so 18 reads cell 6. An unset size returns bare empty
        // text, without the mtext wrapping.
        const std::string n = countOf(static_cast<size_t>(code - 16));
        return n.empty() ? n : wrap(n);
    }
    case 21: return wrap(field(cells, 9));
    case 35: return wrap(field(cells, 1) + " " + field(cells, 2));
    // The template's own text (a heading), single-line or not, as the other host draws it.
    case 36: return templateText;
    case 37: {
        // Searches from A4 back to A0, so it prints the count of the same size that code 13 names.
        for (size_t k = 5; k-- > 0;)
            if (!countOf(k).empty()) return wrap(countOf(k));
        return {};
    }
    case 38:
    case 39:
    case 40:
    case 41:
    // The mark depends on the cell being set, not on its count, so a "0" is ticked too.
    case 42: return sizeSet(field(cells, 4 + static_cast<size_t>(code - 38))) ? wrap("√") : std::string();
    case 43: return wrap(field(cells, 0));
    default: return {};
    }
}

// Gaps are reused: with numbers 0 and 2 taken it returns 1.
int FreePageBlockNumber() {
    for (int n = 0;; ++n) {
        ResBuf found;
        if (sds::tblsearch("BLOCK", fmt("zListStamp%d", n), false, found) != RTNORM) return n;
    }
}

bool DrawCatalogue(const cad::Point3d& base, const std::string& textStyle, const std::vector<unsigned>& fileIds) {
    CatalogueContext c;
    // Requiring the full header also keeps the subtraction below from wrapping; exactly 20 lines
    // means a catalogue without rows.
    if (!ReadCatalogueRowFile(CatalogueRowFilePath(), c.lines) || c.lines.size() < kRowFileHeader) return false;
    const size_t rows = c.lines.size() - kRowFileHeader;
    // Chosen once, since the same number goes to getOneStampList and into the DXF name inserted
    // below.
    const int n = FreePageBlockNumber();
    const std::string pageBlock = fmt("zListStamp%d", n);
    std::vector<unsigned> objectIds;
    std::vector<vaultdb::DwgListObjItem> items;
    int perPage = 0, pageField = 0;
    double recordHeight = 0;
    VaultdbSlots& v = Vaultdb();
    if (!v.getOneStampList(objectIds, IdOfText(field(c.lines, 18)), perPage, recordHeight, pageField, items, n)) {
        ui::MessageBox(MainWnd(), "读取模板信息失败!", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    std::string temp;
    v.GetZTempPath(260, temp);
    const double scale = number(field(c.lines, 19), 100);
    // Read once before the loop, so all pages carry the same date.
    v.GetServerTime(c.serverTime);
    // The two values of page attributes that come from the library, once.
    std::string projectName, client;
    const int projectKey = IdOfText(field(c.lines, 6));
    v.GetPprjName(projectKey, projectName);
    v.getCustomerName(projectKey, client);
    // Holds c by reference, so each call sees the current page number and totals.
    auto fieldText = [&](int code) {
        if (code == 2) return projectName;
        if (code == 5) return client;
        return CatalogueFieldText(code, c);
    };
    const int pages = CataloguePages(static_cast<int>(rows), perPage);
    c.pages = pages;
    const size_t step = static_cast<size_t>(perPage > 0 ? perPage : 1);
    bool templateInserted = false;
    for (int page = 0; page < pages; ++page) {
        const size_t first = static_cast<size_t>(page) * step;
        // With 45 rows at 20 a page, the third page starts at 40 and takes 5.
        const size_t count = first < rows ? std::min(step, rows - first) : 0;
        // The first page is highest and base is the origin of the last one: 3 pages at scale 100
        // lie 62000, 31000 and 0 above base.
        const cad::Point3d origin{base.x, base.y + (pages - 1 - page) * kPageStep * scale, base.z};
        c.page = page + 1;
        // The page's totals before its texts, so a total reads the same
        // wherever the template places it among the row texts.
        c.totals = {};
        for (size_t i = 0; i < count; ++i) {
            const RowSheets s = SheetsOfRow(c.lines[kRowFileHeader + first + i]);
            c.totals.sheets += s.sheets;
            c.totals.a1Equivalent += s.a1Equivalent;
        }
        for (const vaultdb::DwgListObjItem& item : items) {
            // Code 14 is drawn once per page even if the template marks it per row, because it
            // prints the page total and CatalogueCellText has no case for it.
            const bool perRow = item.perRow && item.objValueId != 14;
            if (item.objType == "AcDbBlockReference") {
                // Runs at the first block item only, before the entmake below, which refers to a
                // block by name and needs its definition in the drawing.
                if (!templateInserted) {
                    templateInserted = true;
                    sds::setvar("CMDECHO", sds::Item(sds::RTSHORT, 0));
                    const cad::Point3d top{base.x, base.y + (pages - 1) * kPageStep * scale, base.z};
                    if (sds::command(ResBuf{sds::Item(sds::RTSTR, "INSERT"),
                                            sds::Item(sds::RTSTR, temp + pageBlock + ".dxf"),
                                            sds::Item(sds::RT3DPOINT, top), sds::Item(sds::RTSTR, fmt("%f", scale)),
                                            sds::Item(sds::RTSTR, fmt("%f", scale)),
                                            sds::Item(sds::RTSTR, "0.0")}) == RTNORM) {
                        // Only its block definitions are wanted.
                        EntityName last;
                        // Erasing the reference leaves the definitions in place for the inserts of
                        // every page.
                        if (sds::entlast(last) == RTNORM) sds::entdel(last);
                    }
                    sds::setvar("CMDECHO", sds::Item(sds::RTSHORT, 1));
                }
                sds::entmake(ResBuf{sds::Item(0, "INSERT"), sds::Item(8, "0"), sds::Item(2, item.objData),
                                    sds::Item(10, origin), sds::Item(41, scale), sds::Item(42, scale),
                                    sds::Item(43, scale), sds::Item(50, 0.0)});
                // Recorded on the first page only, so further pages do not add the same item
                // again.
                if (page == 0) TheApp().catalogueBlocks.push_back({item.objData, pageBlock, scale});
                continue;
            }
            const bool multi = item.objType == "AcDbMText";
            if (!multi && item.objType != "AcDbText") continue;
            const TextItem t = multi ? parseMulti(item.objData) : parseSingle(item.objData);
            if (!perRow) {
                const std::string text =
                    item.objValueId == 36 ? t.text
                                          : (multi ? std::string(kMTextPrefix) + fieldText(item.objValueId) + "}"
                                                   : fieldText(item.objValueId));
                if (multi) makeMText(t, text, origin, scale, 0, textStyle);
                else makeText(t, text, origin, scale, 0, 0.75, textStyle);
                continue;
            }
            for (size_t i = 0; i < count; ++i) {
                const size_t row = first + i;
                const std::string& line = c.lines[kRowFileHeader + row];
                std::string text;
                if (item.objValueId < 0) {
                    // Indexed by the row's place in the whole catalogue, so fileIds must follow
                    // the order of the file's rows. A missing or zero id leaves the text empty.
                    const unsigned fid = row < fileIds.size() ? fileIds[row] : 0;
                    if (fid > 0) v.GetFidAttStr(static_cast<int>(fid), item.objValueId, text);
                    if (multi && !text.empty()) text = std::string(kMTextPrefix) + text + "}";
                } else {
                    text = CatalogueCellText(item.objValueId, line, multi, kMTextPrefix, t.text);
                }
                // i restarts on each page, so the first row sits at the template position; with a
                // record height of 8 and scale 100 the third row is 1600 lower.
                const double down = static_cast<double>(i) * scale * recordHeight;
                if (multi) makeMText(t, text, origin, scale, down, textStyle);
                else makeText(t, text, origin, scale, down, 0.6, textStyle);
            }
        }
    }
    return true;
}

}  // namespace tessel
