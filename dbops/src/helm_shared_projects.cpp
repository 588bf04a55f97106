/*
 * Answers small questions about the projects table and removes a project with its dependent rows.
 * The maxima share one query helper and differ in how they convert its total. Failed queries come
 * back as -1, except in the yes/no setting, where they count as no.
 */
#include "dbops/projects.h"

#include "dbops/base.h"
#include "dbops/generic.h"

namespace dbops {

// -1 stands for a failed query and for an unknown project alike.
int getProjectStatus(Conn& c, int projectId) {
    auto rows = stmt::Rows(c, "SELECT md_status FROM projects WHERE id = ?", {projectId}, 1);
    if (!rows || rows->empty()) return -1;
    return stmt::IntOf((*rows)[0][0]);
}

namespace {

// One max-plus-max over projects; nullopt on failure.
std::optional<adodb::Variant> maxSum(Conn& c, const char* first, const char* second) {
    // Each maximum is taken by itself, so they may come from different projects: 30 and 4 give 34.
    // If either is NULL, the total is NULL.
    auto rows = stmt::Rows(c,
                           std::string("SELECT max(") + first + ") + max(" + second +
                               ") AS total FROM projects",
                           {}, 1);
    if (!rows) return std::nullopt;
    if (rows->empty()) return adodb::Variant::Null();
    return (*rows)[0][0];
}

double asDouble(const adodb::Variant& v) {
    switch (v.vt()) {
    case adodb::VT_EMPTY:
    case adodb::VT_NULL: return 0.0;
    case adodb::VT_R8: return v.AsR8();
    case adodb::VT_I2: return v.AsI2();
    case adodb::VT_I4: return v.AsI4();
    default: return std::strtod(stmt::Text(v).c_str(), nullptr);
    }
}

}  // namespace

int GetMax1(Conn& c) {
    auto v = maxSum(c, "uplevels", "downlevels");
    if (!v) return -1;
    // A floating total is cut toward zero: 12.9 gives 12.
    return v->vt() == adodb::VT_R8 ? static_cast<int>(v->AsR8()) : stmt::IntOf(*v);
}

double GetMax2(Conn& c) {
    auto v = maxSum(c, "upfloor", "downfloor");
    return v ? asDouble(*v) : -1.0;
}

double GetMax3(Conn& c) {
    auto v = maxSum(c, "uparea", "downarea");
    return v ? asDouble(*v) : -1.0;
}

int hasPrjChildNumber(Conn& c) {
    auto rows = stmt::Rows(c, "SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'ProjChildNumber'",
                           {}, 1);
    if (!rows || rows->empty()) return 0;
    return AtoiLike(stmt::Text((*rows)[0][0])) == 1 ? 1 : 0;
}

// Deletes the project with its rows or nothing: a failed step returns before the commit, and the
// caller is not told.
void rollAddPrjData(Conn& c, int projectId) {
    if (!c.ok()) return;
    stmt::Transaction t(c);
    if (!t.begun()) return;
    // The log rows are found by the project's name, so they go before the project row.
    const char* const steps[] = {
        ("DELETE FROM zunro_log WHERE Type = 1 AND ProjName IN "
         "(SELECT name FROM projects WHERE id = ?)"),
        "DELETE FROM projects WHERE id = ?",
        "DELETE FROM project_levels WHERE ccode = ?",
        "DELETE FROM assign WHERE pid = ?",
    };
    for (const char* sql : steps)
        if (!stmt::Run(c, sql, {projectId})) return;
    t.commit();
}

}  // namespace dbops
