#pragma once
// What the sources of layout tables share: the names of the header lines and
// row fields they show and short makers of frame items and cells.
#include <string>
#include <utility>
#include <vector>

#include "catalogue/layouts.h"

namespace folio::layout {

// Header lines of the row file the frames show.
enum Line {
    kInstitute = 1,
    kProjectName = 5,
    kProjectNumber = 7,
    kSpeciality = 8,
    kSheetTotal = 9,
    kStage1 = 10,
    kStage5 = 12,
    kStage3 = 13,
    kStage4 = 14,
    kOrganizer = 15,
    kStage2 = 16,
};
// Fields of a row line.
enum Field { kSeq = 0, kType = 1, kNumber = 2, kName = 3, kA0 = 4, kA1 = 5, kA2 = 6, kA3 = 7, kA4 = 8, kRemark = 9 };

inline Polyline box(double x0, double y0, double x1, double y1, double width) {
    return Polyline{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, width};
}
// A thick line: a closed polyline of two points.
inline Polyline thick(double x0, double x1, double y) { return Polyline{{{x0, y}, {x1, y}}, 0.5}; }
inline Lines across(double y, double from, double to) { return Lines{false, {y}, from, to}; }
inline Lines down(std::vector<double> xs, double from, double to) { return Lines{true, std::move(xs), from, to}; }
inline Text fixed(std::string s, double dx, double dy, int a, double h, double w) {
    return Text{TextValue::Fixed, std::move(s), -1, DataCall::None, dx, dy, a, h, w};
}
inline Text headerText(int line, double dx, double dy, int a, double h, double w) {
    return Text{TextValue::Header, {}, line, DataCall::None, dx, dy, a, h, w};
}
inline Text formatted(TextValue v, std::string f, int line, double dx, double dy, int a, double h, double w) {
    return Text{v, std::move(f), line, DataCall::None, dx, dy, a, h, w};
}
inline Text call(DataCall c, double dx, double dy, int a, double h, double w) {
    return Text{TextValue::DataCall, {}, -1, c, dx, dy, a, h, w};
}
// Appends the items in order, one at a time.
template <class... Items>
void add(std::vector<FrameItem>& frame, Items&&... items) {
    (frame.emplace_back(std::forward<Items>(items)), ...);
}
inline Cell field(int f, double dx, int a) { return Cell{CellValue::Field, f, -1, dx, a, 3, 0, 0}; }
inline Cell cell(CellValue v, int f, double dx, int a, double h) {
    Cell c;
    c.value = v;
    c.field = f;
    c.dx = dx;
    c.attachment = a;
    c.height = h;
    return c;
}
inline Text date(std::string f, double dx, double dy, int a, double h, double w) {
    return formatted(TextValue::Date, std::move(f), -1, dx, dy, a, h, w);
}
// first, first - step, ... (count values)
inline std::vector<double> series(double first, double step, int count) {
    std::vector<double> v;
    for (int j = 0; j < count; ++j) v.push_back(first - step * j);
    return v;
}

}  // namespace folio::layout
