/*
 * Writes rows of cells as separated text and reads such text back. A cell that holds the
 * separator, a quote or a line break is wrapped in quotes with its inner quotes doubled, and
 * ParseReport undoes this while still accepting cells written without quoting. Input is brought to
 * UTF-8 before it is split.
 */
#include "ui/report_file.h"

#include "win/gbk.h"

namespace ui {

namespace {
bool needsQuotes(std::string_view cell, char sep) {
    return cell.find_first_of(std::string{sep, '"', '\n', '\r'}) != std::string_view::npos;
}
}  // namespace

std::string FormatReportLine(const std::vector<std::string>& cells, char separator) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i) line += separator;
        const std::string& c = cells[i];
        if (!needsQuotes(c, separator)) {
            line += c;
            continue;
        }
        // The cell a"b comes out as "a""b".
        line += '"';
        for (char ch : c) {
            if (ch == '"') line += '"';
            line += ch;
        }
        line += '"';
    }
    return line;
}

std::string FormatReport(const ReportRows& rows, char separator) {
    std::string out;
    for (const auto& r : rows) out += FormatReportLine(r, separator) + '\n';
    return out;
}

ReportRows ParseReport(std::string_view bytes, char separator) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const std::string text = win::toUtf8Lenient(bytes);
    ReportRows rows;
    std::vector<std::string> row;
    const size_t n = text.size();
    size_t i = 0;
    // A carriage return ends a line only before a line feed or at the end of the text; elsewhere
    // it is part of the cell.
    auto endOfLine = [&](size_t at) { return at >= n || text[at] == '\n' || (text[at] == '\r' && (at + 1 >= n || text[at + 1] == '\n')); };
    auto skipLineEnd = [&](size_t at) {
        if (at < n && text[at] == '\r') ++at;
        if (at < n && text[at] == '\n') ++at;
        return at;
    };
    // Cells beyond kReportMaxColumns are dropped, while the scan still moves past them.
    auto push = [&](std::string field) {
        if (int(row.size()) < kReportMaxColumns) row.push_back(std::move(field));
    };
    while (i < n) {
        // One field starting at i.
        std::string field;
        bool quoted = false;
        if (text[i] == '"') {
            std::string q;
            size_t j = i + 1;
            bool closed = false;
            while (j < n) {
                // Two quotes in a row stand for one; a single quote closes the cell. Separators
                // and line breaks before it are kept as text.
                if (text[j] == '"') {
                    if (j + 1 < n && text[j + 1] == '"') {
                        q += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                q += text[j++];
            }
            // A quote that does not close before a separator or the line end
            // belongs to an older, unquoted cell.
            if (closed && (endOfLine(j) || text[j] == separator)) {
                field = std::move(q);
                i = j;
                quoted = true;
            }
        }
        // Also reached when the quoted reading failed: "ab"c is then taken again from its first
        // quote and kept whole, quotes included.
        if (!quoted) {
            size_t j = i;
            while (!endOfLine(j) && text[j] != separator) ++j;
            field = text.substr(i, j - i);
            i = j;
        }
        push(std::move(field));
        if (i < n && text[i] == separator) {
            ++i;
            // A separator at the line end leaves an empty last field.
            if (endOfLine(i)) push({});
            if (i >= n) break;
            if (endOfLine(i)) {
                rows.push_back(std::move(row));
                row.clear();
                i = skipLineEnd(i);
            }
            continue;
        }
        rows.push_back(std::move(row));
        row.clear();
        i = skipLineEnd(i);
    }
    // Keeps a last row that ended on a separator: "a," leaves the loop with the cells "a" and ""
    // still waiting here.
    if (!row.empty()) rows.push_back(std::move(row));
    return rows;
}

}  // namespace ui
