#include "dbops/projects/creation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "dbops/org/fees.h"
#include "dbops/projects/tree.h"
#include "dbops/servers/storage_servers.h"
#include "dbops/sql/column_widths.h"
#include "dbops/sql/generic.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/row_guard.h"
#include "dbops/sql/statements.h"
#include "dbops/templates/stamp_templates.h"
#include "dbops/text/trims.h"
#include "win/datetime.h"
#include "win/gbk.h"

namespace dbops {

namespace {

// A real number as the statement text of the original writes it: "%f" of the
// single-precision value, six decimals.
double sixDecimals(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(v));
    return std::strtod(text, nullptr);
}

// An optional column's value: NULL when it has none.
template <class T, class F>
adodb::Variant orNull(const std::optional<T>& v, F&& asStored) {
    return v ? adodb::Variant(asStored(*v)) : adodb::Variant();
}

adodb::Variant orNull(const std::optional<int>& v) { return stmt::OrNull(v); }

adodb::Variant orNull(const std::optional<float>& v) {
    return orNull(v, sixDecimals);
}

}  // namespace

bool ProjectTextsFit(const std::string& name, const std::string& prjNumber, const std::string& builderUnit,
                     const std::string& marks, const std::string* childNumber) {
    return FitsColumns("projects", {{"name", name},
                                    {"prjnumber", prjNumber},
                                    {"builderunit", builderUnit},
                                    {"marks", marks},
                                    {"prjchildnumber", childNumber ? *childNumber : std::string()}}) &&
           FitsColumns("project_levels", {{"name", name}});
}

namespace {

// The level of a new project's row: 0 at the top, 1 under a top project, 2
// deeper, as the title block's walk up the levels reads it (it stops at 0
// or 1); -1 when a read fails.
int levelFlag(Conn& c, int parentId) {
    int depth = 0;
    for (int code = parentId; code > 0 && depth < 2; ++depth) {
        code = getParentProject(c, code);
        if (code < 0) return -1;
    }
    return depth;
}

}  // namespace

int addNewPrj(Conn& c, const NewProject& p) {
    if (!c.ok()) return -1;
    if (!ProjectTextsFit(p.name, p.prjNumber, p.builderUnit, p.marks, p.writeChildNumber ? &p.childNumber : nullptr))
        return -1;
    // The embedded engine would keep a fee its column cannot hold; refused on both.
    for (const std::optional<long long>& fen : {p.chargeFen, p.noChargeFen})
        if (fen && (*fen > kMaxMoneyFen || *fen < -kMaxMoneyFen)) return -1;
    // The date goes in as a date; an impossible one makes the insert fail.
    char dateText[48];
    std::snprintf(dateText, sizeof dateText, "%d-%d-%d", p.year, p.month, p.day);
    auto begin = win::DateTime::Parse(dateText);
    const adodb::Variant beginTime =
        begin && begin->IsValid() ? adodb::Variant(*begin) : adodb::Variant();

    stmt::Transaction t(c);
    if (!t.begun()) return -1;
    // The server's address as it stands while the project is stored: a
    // change of it, or its deletion, waits for this project or comes first.
    int dbStatus = 0;
    std::string dbSn;
    if (p.storageServer != -1) {
        if (!HoldServerList(c)) return -1;
        const int listed = ReadServerAddress(c, p.storageServer, dbSn);
        if (listed < 0) return -1;
        dbStatus = listed;
    }
    const int id = AllocateId(c, "projects", "id");
    if (id < 1 || beginTime.vt() == adodb::VT_EMPTY) return -1;  // rolled back

    std::string columns =
        "id, name, prjnumber, pstatus, manager, begintime, builderunit, organizer, type, "
        "charge, nocharge, uplevels, downlevels, upfloor, downfloor, uparea, downarea, marks, "
        "basetype, structtype, db_status, db_sn";
    std::string markers = "?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
    adodb::Params params{id,
                         p.name,
                         p.prjNumber,
                         p.manager,
                         beginTime,
                         p.builderUnit,
                         p.organizer,
                         orNull(p.type),
                         orNull(p.chargeFen, stmt::FenValue),
                         orNull(p.noChargeFen, stmt::FenValue),
                         orNull(p.upLevels),
                         orNull(p.downLevels),
                         orNull(p.upFloor),
                         orNull(p.downFloor),
                         orNull(p.upArea),
                         orNull(p.downArea),
                         p.marks,
                         p.baseType,
                         orNull(p.structType),
                         dbStatus,
                         dbSn};
    if (p.writeChildNumber) {
        columns += ", prjchildnumber";
        markers += ", ?";
        params.emplace_back(p.childNumber);
    }
    if (!stmt::Run(c, "INSERT INTO projects (" + columns + ") VALUES (" + markers + ")", params))
        return -1;
    const int parent = p.isChild ? p.parentId : 0;
    const int flag = levelFlag(c, parent);
    if (flag < 0 || !stmt::Run(c, "INSERT INTO project_levels (ccode, pcode, name, flag) VALUES (?, ?, ?, ?)",
                               {id, parent, p.name, flag}))
        return -1;
    return t.commit() ? id : -1;
}

int hasPrjExist(Conn& c, int parentId, const std::string& name) {
    return hasPrjExist(c, parentId, name, 0);
}

int hasPrjExist(Conn& c, int parentId, const std::string& name, int except) {
    auto rows = stmt::Rows(c, "SELECT name FROM project_levels WHERE pcode = ? AND ccode <> ?",
                           {parentId, except}, 1);
    if (!rows) return -1;
    for (auto& r : *rows)
        if (win::textEqualsNoCase(TrimWhiteSpace(stmt::Text(r[0])), name)) return -1;
    return 0;
}

namespace {

int rollBack(Conn& c, int projectId, const std::vector<std::pair<std::string, adodb::Params>>& logRows) {
    if (!c.ok()) return -1;
    stmt::Transaction t(c);
    if (!t.begun()) return -1;
    // The project's row first, as every writer of its title block holds it
    // before the set; then the set: one that another workstation stored for
    // the new project meanwhile is that workstation's work on it, and keeps it.
    const bool pg = c.engine() == adodb::Engine::Postgres;
    if (!stmt::Rows(c, pg ? "SELECT id FROM projects WHERE id = ? FOR UPDATE" : "SELECT id FROM projects WHERE id = ?",
                    {projectId}, 1))
        return -1;
    if (const RowCheck set = CheckRowsUnchanged(c, NoProjectSet(projectId)); set != RowCheck::Unchanged)
        return set == RowCheck::Changed ? 0 : -1;
    // The log rows are found by the project's name, so they go before the project row.
    for (const auto& [sql, params] : logRows)
        if (!stmt::Run(c, sql, params)) return -1;
    const char* const steps[] = {
        "DELETE FROM projects WHERE id = ?",
        "DELETE FROM project_levels WHERE ccode = ?",
        "DELETE FROM assign WHERE pid = ?",
    };
    for (const char* sql : steps)
        if (!stmt::Run(c, sql, {projectId})) return -1;
    return t.commit() ? 1 : -1;
}

}  // namespace

int rollAddPrjData(Conn& c, int projectId) {
    return rollBack(c, projectId,
                    {{"DELETE FROM zunro_log WHERE Type = 1 AND ProjName IN "
                      "(SELECT name FROM projects WHERE id = ?)",
                      {projectId}}});
}

int rollAddPrjData(Conn& c, int projectId, const std::vector<int>& logIds) {
    std::vector<std::pair<std::string, adodb::Params>> rows;
    for (int id : logIds)
        rows.push_back({"DELETE FROM zunro_log WHERE id = ? AND Type = 1 AND ProjName IN "
                        "(SELECT name FROM projects WHERE id = ?)",
                        {id, projectId}});
    return rollBack(c, projectId, rows);
}

}  // namespace dbops
