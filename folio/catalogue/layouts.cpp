// The one engine that draws every built-in layout from its table.
#include "catalogue/layouts.h"

#include <cerrno>
#include <cstdlib>

#include "catalogue/maker.h"
#include "catalogue/row_file.h"

namespace folio::layout {

std::string Format(const std::string& format, const std::vector<std::string>& values) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 'd' || format[i + 1] == 's')) {
            if (next < values.size()) out += values[next];
            ++next;
            ++i;
            continue;
        }
        out.push_back(format[i]);
    }
    return out;
}

int HeaderNumber(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || v > 2147483647L || v < -2147483647L - 1) return 0;
    return static_cast<int>(v);
}

namespace {

std::string header(const CDwgListMaker& maker, int line) {
    return line >= 0 && static_cast<size_t>(line) < maker.lines.size() ? maker.lines[static_cast<size_t>(line)]
                                                                         : std::string();
}

constexpr int kProjectIdLine = 6;

struct FrameRun {
    CDwgListMaker& maker;
    const cad::Point3d& origin;
    int k, n;
    bool dateRead = false;
    bool hasDate = false;
    win::DateTime date;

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
        case TextValue::Date:
            if (!dateRead) {
                hasDate = maker.data().serverDate(date);
                dateRead = true;
            }
            // Without the server's date the text stays empty.
            out = hasDate ? Format(t.text, {std::to_string(date.year), std::to_string(date.month),
                                            std::to_string(date.day)})
                          : std::string();
            return true;
        case TextValue::DataCall: {
            const int projectId = HeaderNumber(header(maker, kProjectIdLine));
            out.clear();
            if (t.call == DataCall::TopProjectName) return maker.data().topProjectName(projectId, out);
            if (t.call == DataCall::BuilderUnit) return maker.data().builderUnit(projectId, out);
            return true;
        }
        }
        return true;
    }

    cad::Point3d at(double dx, double dy) const { return {origin.x + dx, origin.y + dy, origin.z}; }

    // false ends the frame.
    bool operator()(const Polyline& p) {
        std::vector<cad::Point3d> points;
        for (auto [dx, dy] : p.points) points.push_back(at(dx, dy));
        maker.AddPolyline(points, p.width, false);
        return true;
    }
    bool operator()(const Lines& l) {
        for (double v : l.at) {
            if (l.vertical) maker.AddLine(origin, v, l.from, v, l.to);
            else maker.AddLine(origin, l.from, v, l.to, v);
        }
        return true;
    }
    bool operator()(const Text& t) {
        std::string text;
        if (!value(t, text)) return false;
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
};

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

std::string cellText(const Cell& c, const RowFields& f) {
    switch (c.value) {
    case CellValue::Field: return fieldOf(f, c.field);
    case CellValue::FieldPair: return fieldOf(f, c.field) + " " + fieldOf(f, c.second);
    case CellValue::SizeName: return SizeName(f);
    case CellValue::SheetCount: {
        const std::string size = SizeName(f);
        if (size.empty()) return std::to_string(c.sheetDefault);
        return std::to_string(HeaderNumber(f.sheets[size[1] - '0']));
    }
    case CellValue::Tick: return {};
    }
    return {};
}

}  // namespace

int DrawFrame(CDwgListMaker& maker, const Table& table, const cad::Point3d& origin, int k, int n) {
    FrameRun run{maker, origin, k, n, false, false, {}};
    for (const FrameItem& item : table.frame)
        if (!std::visit(run, item)) return 0;
    return 1;
}

int DrawRows(CDwgListMaker& maker, const Table& table, const cad::Point3d& origin, int k, int n) {
    const int first = maker.currentRow;
    const int end = CDwgListMaker::GetPageEndRow(first, maker.rowCount, table.rowsPerPage);
    const int present = end > first ? end - first : 0;
    const Grid& g = table.grid;
    if (g.mode == GridMode::WholePage) {
        for (double x : g.columns) maker.AddLine(origin, x, g.top, x, g.bottom);
        for (int j = 0; j < table.rowsPerPage; ++j) {
            const double y = g.firstLineY - table.pitch * j;
            maker.AddLine(origin, g.lineFrom, y, g.lineTo, y);
        }
    } else if (maker.rowCount != 0) {
        for (double x : g.columns) maker.AddLine(origin, x, g.top, x, g.top - table.pitch * present);
    }
    for (int row = 0; row < present; ++row) {
        if (g.mode == GridMode::PresentRows) {
            const double y = g.firstLineY - table.pitch * row;
            maker.AddLine(origin, g.lineFrom, y, g.lineTo, y);
        }
        const size_t line = static_cast<size_t>(kRowFileHeaderLines + maker.currentRow);
        const RowFields f = ParseRowFields(line < maker.lines.size() ? maker.lines[line] : std::string());
        const double y = table.firstTextY - table.pitch * row;
        for (const Cell& c : table.cells) {
            if (c.value == CellValue::Tick) maker.AddTickMark(origin, c.dx, y);
            else maker.AddText(origin, c.attachment, c.dx, y, cellText(c, f), c.height, c.width);
        }
        ++maker.currentRow;
    }
    const Page page{table, origin, k, n, first, maker.currentRow};
    for (const RowRule& rule : table.rules)
        if (rule.afterRows) rule.afterRows(maker, page);
    return 1;
}

}  // namespace folio::layout
