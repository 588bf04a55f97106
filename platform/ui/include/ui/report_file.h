#pragma once
// Report files: a grid's rows as lines of separated cells. Written as UTF-8
// with LF; a cell that holds the separator, a quote or a line break is quoted
// ("" for a quote inside), every other cell stands as it is. Read back are
// such files, older unquoted ones, CRLF line ends and GBK text.
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Columns a report line may carry; fields beyond are dropped.
inline constexpr int kReportMaxColumns = 50;

using ReportRows = std::vector<std::vector<std::string>>;

// One line (without its line end) of the cells.
std::string FormatReportLine(const std::vector<std::string>& cells, char separator);
// The whole file text, one line per row, each ended by LF.
std::string FormatReport(const ReportRows& rows, char separator);
// The rows of a file's bytes. A field that starts with a quote and closes
// before a separator or the line end is quoted; any other field is taken as
// it stands up to the next separator.
ReportRows ParseReport(std::string_view bytes, char separator);

}  // namespace ui
