/*
 * Prints the two pages of the project report from text lines whose fields are parted by "^^". The
 * first page holds the project data in two side-by-side regions, the task table and the roles; the
 * second holds the drawing statistics as a table. Positions are in inches, and the row returned by
 * one print call places the next item. Both tables go through CPrintPage::PrintTable first and are
 * then filled cell by cell.
 */
#include "printing/project_report.h"

#include <algorithm>

#include "printing/print_page.h"
#include "printing/print_table.h"

namespace helmapp {

// There is always at least one field, even for an empty line. "a^^^^b" gives "a", "" and "b" as a
// body line; as a heading line the middle field becomes a space, because the table prints "Col n"
// for an empty heading. In a body line carets left in the last field are dropped, so "a^^^b" gives
// "a" and "b".
std::vector<std::string> SplitReportLine(const std::string& line, bool body) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t at = line.find("^^"); at != std::string::npos; at = line.find("^^", from)) {
        std::string field = line.substr(from, at - from);
        fields.push_back(!body && field.empty() ? std::string(" ") : field);
        from = at + 2;
    }
    std::string last = line.substr(from);
    if (body) std::erase(last, '^');
    fields.push_back(last);
    return fields;
}

// Only the first separator cuts: "a^^b^^c" gives "a" and "b^^c". Without one the whole line is the
// first part.
std::pair<std::string, std::string> SplitReportPair(const std::string& line) {
    const size_t at = line.find("^^");
    if (at == std::string::npos) return {line, std::string()};
    return {line.substr(0, at), line.substr(at + 2)};
}

namespace {

std::string commasToLines(std::string s) {
    std::replace(s.begin(), s.end(), ',', '\n');
    return s;
}

}  // namespace

void PrintProjectInfoPage(CPrintPage* page, const std::string& title, const std::vector<std::string>& info,
                          const std::vector<std::string>& tasks, const std::vector<std::string>& roles) {
    CPrintPage& p = *page;
    // Every text is printed as it stands: names are never formats.
    double row = p.Print(0.1, 0.0, PF_CENTER, 24, "%s", title.c_str()) + 0.1;
    const double r0 = p.Print(row, 0.1, PF_BOLD | PF_LEFT, 12, "%s", "项目资料");
    CPrintRegion* left = p.CreateRegion(r0, 0.0, 2.2, 4.0, 0);
    if (left) {
        left->DrawFrame();
        p.SetLineSpacing(1.5);
    }
    CPrintRegion* right = p.CreateRegion(r0, 4.0, 2.2, 8.0, 0);
    if (right) {
        right->DrawFrame();
        p.SetLineSpacing(1.5);
    }
    // Both halves of a pair are printed at the same height, and the right one decides where the
    // next pair starts.
    double r = 0.1;
    for (const std::string& line : info) {
        const auto [first, second] = SplitReportPair(line);
        p.PrintInRegion(left, r, 0.05, PF_SINGLELINE, 10, "%s", first.c_str());
        const double next = p.PrintInRegion(right, r, 0.05, PF_SINGLELINE, 10, "%s", second.c_str());
        // Without the right region the rows still step down.
        r = right ? next : r + 0.25;
    }
    // A fixed position below the regions, which end at 2.2, however many info lines there are.
    row = p.Print(2.5, 0.0, PF_BOLD | PF_LEFT, 12, "%s", "任务安排");
    double tableBottom = row;
    if (!tasks.empty()) {
        CPrintTable table;
        const std::vector<std::string> headings = SplitReportLine(tasks.front(), false);
        table.columnCount = int(headings.size());
        // The first line holds the headings and sets the column count; the others are body rows.
        table.rowCount = int(tasks.size()) - 1;
        table.inInches = 1;
        table.top = row;
        table.left = 0.0;
        table.right = 0.8 * table.columnCount;
        table.equalWidths = 0;
        int commas = 0;
        std::vector<std::vector<std::string>> body;
        for (size_t i = 1; i < tasks.size(); ++i) {
            body.push_back(SplitReportLine(tasks[i], true));
            for (const std::string& f : body.back()) commas = std::max(commas, int(std::count(f.begin(), f.end(), ',')));
        }
        // Each comma becomes a line break when the cell is printed, so the fullest cell sets the
        // height of all rows: "A,B,C" has two commas and needs three lines.
        table.linesPerRow = 1 + commas;
        // Stops at the array's end; PrintTable refuses a table with more columns than that.
        for (int c = 0; c < table.columnCount && c < kMaxTableColumns; ++c) {
            table.columns[size_t(c)].width = 0.8;
            table.columns[size_t(c)].heading = headings[size_t(c)];
        }
        p.PrintTable(&table);
        // A row with too few fields leaves its last cells blank, and surplus fields are not
        // printed.
        for (size_t i = 0; i < body.size(); ++i)
            for (int c = 0; c < table.columnCount && c < int(body[i].size()); ++c)
                p.PrintTableCell(&table, int(i), c, 8, PF_CENTER, "%s", commasToLines(body[i][size_t(c)]).c_str());
        // A table too wide for the page is not drawn: what follows stands below its heading.
        if (table.printer) tableBottom = table.bottom;
    }
    row = tableBottom + 0.5;
    if (!roles.empty()) {
        row = p.Print(row, 0.0, PF_BOLD | PF_LEFT, 10, "%s", "项目角色:");
        for (const std::string& line : roles) {
            const auto [role, persons] = SplitReportPair(line);
            row = p.Print(row, 0.1, PF_LEFT, 10, "%s: %s", role.c_str(), persons.c_str());
        }
    }
    p.Print(row + 0.2, 1.0, PF_BOLD | PF_RIGHT, 9, "%s", "当前第1页/共2页");
}

// The first line is the caption, the second the headings, and body rows start at the third. With
// fewer than two lines no table is made and the footer follows directly.
void PrintDrawingStatPage(CPrintPage* page, const std::string& title, const std::vector<std::string>& lines) {
    CPrintPage& p = *page;
    double row = p.Print(0.1, 0.0, PF_CENTER, 24, "%s", title.c_str()) + 0.1;
    if (!lines.empty()) row = p.Print(row, 0.0, PF_BOLD | PF_LEFT, 11, "%s", lines.front().c_str());
    double bottom = row;
    if (lines.size() >= 2) {
        // The five widths add up to 5.5, the table's right edge. Four columns reach only 4.7, so
        // DrawHeadings widens the last from 0.6 to 1.4.
        static const double kWidths[] = {0.6, 1.5, 2.0, 0.6, 0.8};
        CPrintTable table;
        const std::vector<std::string> headings = SplitReportLine(lines[1], false);
        table.columnCount = int(headings.size());
        table.rowCount = int(lines.size()) - 2;
        table.inInches = 1;
        table.top = row + 0.1;
        table.left = 0.0;
        table.right = 5.5;
        table.equalWidths = 0;
        for (int c = 0; c < table.columnCount && c < kMaxTableColumns; ++c) {
            table.columns[size_t(c)].width = c < 5 ? kWidths[c] : 1.0;
            table.columns[size_t(c)].heading = headings[size_t(c)];
        }
        p.PrintTable(&table);
        for (size_t i = 2; i < lines.size(); ++i) {
            const std::vector<std::string> fields = SplitReportLine(lines[i], true);
            for (int c = 0; c < table.columnCount && c < int(fields.size()); ++c)
                p.PrintTableCell(&table, int(i) - 2, c, 9, PF_CENTER | PF_VCENTER, "%s", fields[size_t(c)].c_str());
        }
        // The bottom is in inches again here, and counts only if the table was drawn; otherwise
        // the footer stands below the caption.
        if (table.printer) bottom = table.bottom;
    }
    p.Print(bottom + 0.2, 1.0, PF_BOLD | PF_RIGHT, 9, "%s", "当前第2页/共2页");
}

}  // namespace helmapp
