#pragma once
// A ruled table on a printer page: the caller fills the record, the page
// draws headings, frame and rules, then fills cells one by one.
#include <array>
#include <memory>
#include <string>

namespace helmapp {

class CPrintPage;
struct CPrintTable;
struct PrintState;

inline constexpr int kMaxTableColumns = 25;

struct PrintColumn {
    double width = 0;
    std::string heading;  // empty: "Col n", n counted from 1
    int shade = 0;
};

class CTablePrinter {
public:
    CTablePrinter(CPrintPage& page, CPrintTable& table) : m_page(page), m_table(table) {}
    virtual ~CTablePrinter() = default;
    virtual void Draw();
    virtual void PrintCell(const std::string& text, int row, int col, int pointSize, unsigned flags);
    virtual void PrintFreeCell(const std::string& text, int row, int col, int pointSize, unsigned flags);
    virtual void DrawHeadings();
    virtual void DrawFrame();
    virtual void DrawRowLines();
    virtual void DrawColumnLines();
    // Kind 1: a body row; any other: one heading line.
    virtual int GetRowHeight(int kind) const;
    virtual void DrawCell(int row, int col);

private:
    int headingHeight() const;
    // The top of a body row's cell.
    int rowTop(int row) const;
    int columnLeft(int col) const;
    int columnRight(int col) const;
    void cellText(const std::string& text, int row, int col, int pointSize, unsigned flags, int inset);
    CPrintPage& m_page;
    CPrintTable& m_table;
};

struct CPrintTable {
    int groupRows = 0;
    int inInches = 0;
    int equalWidths = 1;
    int headingShade = 0;
    int pointSize = 10;
    int lineWidth = 1;
    int columnCount = 2;  // 1 to 25; a table outside that is not printed
    int rowCount = 2;
    int outerFrame = 1;
    int columnRules = 1;
    int rowRules = 1;
    int freeLayout = 0;
    int noHeading = 0;
    int headingLines = 1;
    int linesPerRow = 1;
    double top = 0, left = 0, right = 0, bottom = 0;
    std::array<PrintColumn, kMaxTableColumns> columns;
    // Made by CPrintPage::PrintTable; a second printing replaces it.
    std::unique_ptr<CTablePrinter> printer;
    // The positions and widths are in units since the first printing.
    bool converted = false;
};

}  // namespace helmapp
