#pragma once
// The drawing catalogue as the row file holds it, and its drawing: one page
// per group of rows, each made from the chosen template, stacked downwards
// from the top page, 310 x scale apart.
#include <array>
#include <string>
#include <vector>

#include "cad/geom.h"
#include "vaultdb_exports.h"

namespace tessel {

// Lines 0 to 19 of the row file; rows follow from line 20.
inline constexpr size_t kRowFileHeader = 20;
inline constexpr double kPageStep = 310;

std::string CatalogueRowFilePath();
// The file's lines, each without its line end and trimmed; false when it
// cannot be read.
bool ReadCatalogueRowFile(const std::string& path, std::vector<std::string>& lines);
// Replaces the file at once (written beside it, flushed, renamed): a reader
// never sees half of it. false when it cannot be written.
bool WriteCatalogueRowFile(const std::string& path, const std::vector<std::string>& lines);

// The pages for the rows at perPage rows a page: at least one.
int CataloguePages(int rows, int perPage);

// The most sheets one size cell holds: the row dialog takes four digits.
inline constexpr int kMaxSheetCount = 9999;
// The sheets a size cell counts: its leading number, one beyond the dialog's
// range counted as the nearest end of it (0 .. kMaxSheetCount), so no sum
// over the rows can overflow.
int SheetCount(const std::string& cell);

// The totals a row adds to its page.
struct RowSheets {
    double sheets = 0;       // the counts of its size cells
    double a1Equivalent = 0;
    std::string sizeLabel;   // the last size set
};
RowSheets SheetsOfRow(const std::string& rowLine);

struct PageTotals {
    double a1Equivalent = 0;
    double sheets = 0;
};

// What a page attribute prints; lines are the row file's, time the server's.
struct CatalogueContext {
    std::vector<std::string> lines;
    win::DateTime serverTime;
    int page = 1, pages = 1;
    PageTotals totals;
};
// Codes 2 and 5 (project and client names) come from the library and are
// not answered here.
std::string CatalogueFieldText(int code, const CatalogueContext& c);
// What a row attribute prints for the row line; a multi-line item gets the
// mtext prefix and the closing brace; templateText is the item's own text.
std::string CatalogueCellText(int code, const std::string& rowLine, bool multiLine, const std::string& prefix,
                              const std::string& templateText);

// The smallest n for which the drawing has no block "zListStamp<n>".
int FreePageBlockNumber();

// Draws the catalogue of the row file at base with the text style; fileIds
// are the rows' drawings (0 for a row of the designer's). false when nothing
// was drawn (no row file, template not readable).
bool DrawCatalogue(const cad::Point3d& base, const std::string& textStyle, const std::vector<unsigned>& fileIds);

}  // namespace tessel
