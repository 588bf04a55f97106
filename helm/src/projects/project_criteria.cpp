#include "projects/project_criteria.h"

#include <cmath>

namespace helm {

namespace {

// Heights and areas are compared at the six decimals the criteria carry: a
// largest height preset from the stored maximum then finds the project that
// holds it, whatever the last binary digit of its sum.
constexpr double kHalfMillionth = 0.0000005;

double sixDecimals(double v) { return std::round(v * 1e6) / 1e6; }

win::DateTime dayOf(const win::DateTime& t) { return win::DateTime{t.year, t.month, t.day}; }

}  // namespace

ProjectClause ProjectQueryClause(const ProjectCriteria& c) {
    ProjectClause q;
    q.sql =
        "FROM projects a LEFT JOIN users b ON a.manager = b.userid "
        "LEFT JOIN users c ON a.organizer = c.userid "
        "LEFT JOIN projecttype d ON a.type = d.id "
        "LEFT JOIN structtype e ON a.structtype = e.id "
        "LEFT JOIN basetype g ON a.basetype = g.id WHERE 1 = 1";
    auto when = [&q](const std::string& value, const char* condition) {
        if (value.empty()) return;
        q.sql += " AND ";
        q.sql += condition;
        q.params.emplace_back(value);
    };
    if (c.department > 0) {
        q.sql += " AND b.department = ?";
        q.params.emplace_back(c.department);
    }
    when(c.projectType, "d.name = ?");
    when(c.participant,
         "a.id IN (SELECT s.pid FROM assign s JOIN users u ON s.userid = u.userid "
         "WHERE u.firstname = ?)");
    when(c.baseType, "g.name = ?");
    when(c.leader, "c.firstname = ?");
    when(c.creator, "b.firstname = ?");
    when(c.builderUnit, "a.builderunit = ?");
    when(c.structure, "e.name = ?");

    // "On or before the last date" takes in the whole of that day.
    const win::DateTime last = dayOf(c.last);
    q.sql += " AND a.begintime < ? AND a.begintime >= ?";
    q.params.push_back(adodb::Variant::Date(win::DateTime::FromOle(std::floor(last.ToOle()) + 1.0)));
    q.params.push_back(adodb::Variant::Date(dayOf(c.first)));

    // A size never typed (NULL) counts as 0, so such a project is still found
    // by the other criteria.
    auto sum = [&q](const char* up, const char* down) {
        const std::string s = std::string("ISNULL(a.") + up + ", 0) + ISNULL(a." + down + ", 0)";
        q.sql += " AND " + s + " <= ? AND " + s + " >= ?";
    };
    sum("uplevels", "downlevels");
    q.params.emplace_back(c.maxLevels);
    q.params.emplace_back(c.minLevels);
    sum("upfloor", "downfloor");
    q.params.emplace_back(sixDecimals(c.maxHeight) + kHalfMillionth);
    q.params.emplace_back(sixDecimals(c.minHeight) - kHalfMillionth);
    sum("uparea", "downarea");
    q.params.emplace_back(sixDecimals(c.maxArea) + kHalfMillionth);
    q.params.emplace_back(sixDecimals(c.minArea) - kHalfMillionth);

    switch (c.statusGroup) {
    case 0: q.sql += " AND a.pstatus = 0"; break;
    case 1: q.sql += " AND a.pstatus = 1"; break;
    case 3: q.sql += " AND a.pstatus = 1 AND a.md_status = 1"; break;
    default: break;
    }
    return q;
}

}  // namespace helm
