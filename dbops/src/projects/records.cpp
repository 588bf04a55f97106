/*
 * Reads single project records, names and short project lists, and computes maxima over the
 * projects table. Lookups of one row return 1 when found, 0 without a row and -1 on failure; list
 * readers return the number of rows or -1. The sibling list relies on the parent codes that tree.h
 * supplies, where 0 means a top project.
 */
#include "dbops/projects/records.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "dbops/projects/tree.h"
#include "dbops/settings/setupdesk.h"
#include "dbops/sql/statements.h"

namespace dbops {

namespace {

using stmt::IntOf;
using stmt::Text;

// With clearFirst false the caller's text survives a missing row or a failed read, so it can serve
// as a default.
int nameLookup(Conn& c, const char* sql, int id, std::string& name, bool clearFirst) {
    if (clearFirst) name.clear();
    auto rows = stmt::Rows(c, sql, {id}, 1);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    name = Text((*rows)[0][0]);
    return 1;
}

int idNameList(Conn& c, const std::string& sql, const adodb::Params& params,
               std::vector<IdNameItem>& list) {
    list.clear();
    auto rows = stmt::Rows(c, sql, params, 2);
    if (!rows) return -1;
    for (auto& r : *rows) list.push_back(IdNameItem{IntOf(r[0]), Text(r[1])});
    return static_cast<int>(rows->size());
}

// One max-plus-max over projects; nullopt on failure.
std::optional<adodb::Variant> maxSum(Conn& c, const char* first, const char* second) {
    // The two maxima may come from different projects. With up 30 and down 1 in one row and up 5
    // and down 4 in another, the total is 34. If either column holds nothing but NULL, the sum is
    // NULL.
    auto rows = stmt::Rows(c,
                           std::string("SELECT max(") + first + ") + max(" + second +
                               ") AS total FROM projects",
                           {}, 1);
    if (!rows) return std::nullopt;
    if (rows->empty()) return adodb::Variant::Null();
    return (*rows)[0][0];
}

}  // namespace

// info is left untouched unless a row is found.
int getProject(Conn& c, int projectId, ProjectInfo& info) {
    // The column is selected only when the database has it, since naming a missing column would
    // fail the whole statement. It goes last so that indexes 0 to 12 stay the same either way.
    const bool childNumber = hasPrjChildNumber(c) == 1;
    std::string sql =
        "SELECT id, name, prjnumber, pstatus, manager, begintime, builderunit, organizer, type, "
        "marks, basetype, structtype, md_status";
    if (childNumber) sql += ", prjchildnumber";
    sql += " FROM projects WHERE id = ?";
    auto rows = stmt::Rows(c, sql, {projectId}, childNumber ? 14 : 13);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    const auto& r = (*rows)[0];
    info.id = projectId;
    info.name = Text(r[1]);
    info.PrjNumber = Text(r[2]);
    const int status = IntOf(r[3]);
    // Status 1 is reported as 2 when md_status is 1 as well; with pstatus 0 and md_status 1 the
    // status stays 0.
    info.PStatus = status == 1 && IntOf(r[12]) == 1 ? 2 : status;
    info.Manager = IntOf(r[4]);
    info.BeginTime.clear();
    std::optional<win::DateTime> begin;
    // The start date may arrive as a date or as text. NULL and empty values leave BeginTime blank.
    if (r[5].vt() == adodb::VT_DATE)
        begin = r[5].AsDate();
    else if (!r[5].IsNull() && r[5].vt() != adodb::VT_EMPTY)
        begin = win::DateTime::Parse(Text(r[5]));
    if (begin) {
        char text[64];
        // No zero padding: 5 March 2024 becomes 2024年3月5日.
        std::snprintf(text, sizeof text, "%d年%d月%d日", begin->year, begin->month, begin->day);
        info.BeginTime = text;
    }
    info.builderunit = Text(r[6]);
    info.organizer = IntOf(r[7]);
    info.type = IntOf(r[8]);
    info.marks = Text(r[9]);
    info.basetype = IntOf(r[10]);
    info.structtype = IntOf(r[11]);
    if (childNumber) info.prjChildNumber = Text(r[13]);
    return 1;
}

int getProjectName(Conn& c, int projectId, std::string& name) {
    return nameLookup(c, "SELECT name FROM projects WHERE id = ?", projectId, name, true);
}
int getProjectTypename(Conn& c, int typeId, std::string& name) {
    return nameLookup(c, "SELECT name FROM projecttype WHERE id = ?", typeId, name, false);
}
int getBasetypeName(Conn& c, int typeId, std::string& name) {
    return nameLookup(c, "SELECT name FROM basetype WHERE id = ?", typeId, name, false);
}
int getStructtypeName(Conn& c, int typeId, std::string& name) {
    return nameLookup(c, "SELECT name FROM structtype WHERE id = ?", typeId, name, false);
}

int getChildProjects(Conn& c, int parentCode, std::vector<IdNameItem>& list) {
    return idNameList(c, "SELECT ccode, name FROM project_levels WHERE pcode = ?", {parentCode},
                      list);
}

int getSiblingProjects(Conn& c, int code, std::vector<IdNameItem>& list) {
    list.clear();
    const auto parents = ReadParentCodes(c, code);
    if (!parents) return -1;
    // A project without a level row has no known siblings, which is different from a top project,
    // whose parent code is 0.
    if (parents->empty()) return 0;
    // The top projects are the rows that name no parent, in any of the ways
    // a top project has been written.
    if (parents->front() == 0)
        return idNameList(c,
                          "SELECT ccode, name FROM project_levels WHERE (pcode IS NULL OR pcode <= 0) "
                          "AND ccode <> ?",
                          {code}, list);
    return idNameList(c, "SELECT ccode, name FROM project_levels WHERE pcode = ? AND ccode <> ?",
                      {parents->front(), code}, list);
}

// Appends to text instead of replacing it; a failed read appends nothing.
int getParentPrjName(Conn& c, int code, std::string& text, bool ownName,
                     const std::string& fallback) {
    auto rows = stmt::Rows(c, "SELECT pcode, name FROM project_levels WHERE ccode = ?", {code}, 2);
    if (!rows) return -1;
    int parent = 0;
    std::string name;
    if (!rows->empty()) {
        parent = IntOf((*rows)[0][0]);
        name = Text((*rows)[0][1]);
    }
    if (!ownName && parent != 0) {
        auto up = stmt::Rows(c, "SELECT name FROM project_levels WHERE ccode = ?", {parent}, 1);
        if (!up) return -1;
        // A parent code that has no row keeps the project's own name, and the fallback is used
        // when the name found is empty.
        if (!up->empty()) name = Text((*up)[0][0]);
    }
    text += name.empty() ? fallback : name;
    return 1;
}

// Appends without clearing, so the result counts the rows of this call and not the length of
// projectIds.
int getOrganizerPID(Conn& c, std::vector<int>& projectIds, int userId) {
    auto rows = stmt::Rows(c, "SELECT id FROM projects WHERE organizer = ?", {userId}, 1);
    if (!rows) return -1;
    for (auto& r : *rows) projectIds.push_back(IntOf(r[0]));
    return static_cast<int>(rows->size());
}

int GetMax1(Conn& c) {
    auto v = maxSum(c, "uplevels", "downlevels");
    if (!v) return -1;
    // Some engines may deliver the sum as a double, whose fraction is cut off: 12.0 gives 12.
    return v->vt() == adodb::VT_R8 ? static_cast<int>(v->AsR8()) : stmt::IntOf(*v);
}

double GetMax2(Conn& c) {
    auto v = maxSum(c, "upfloor", "downfloor");
    return v ? stmt::RealOf(*v) : -1.0;
}

double GetMax3(Conn& c) {
    auto v = maxSum(c, "uparea", "downarea");
    return v ? stmt::RealOf(*v) : -1.0;
}

}  // namespace dbops
