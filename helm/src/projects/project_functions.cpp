/*
 * Lists project functions and their holders, and replaces the holders of one function. Both lists
 * go through readPairs; both replacements end in ReplaceLoadedHolders, which writes only if the
 * rows taken earlier by FunctionHoldersAsLoaded still stand.
 */
#include "projects/project_functions.h"

#include "dbops/rights/project_rights.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"

namespace helm {

using dbops::Conn;
namespace stmt = dbops::stmt;

namespace {

bool readPairs(const char* sql, const adodb::Params& args,
               std::vector<dbops::IdNameItem>& out) {
    // Cleared before connecting, so after a failure the caller holds an empty list, not the
    // previous one.
    out.clear();
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    // Each query passed in must select exactly two columns, the id first and the name second.
    auto rows = stmt::Rows(c, sql, args, 2);
    if (!rows) return false;
    for (const auto& r : *rows) out.push_back({stmt::IntOf(r[0]), stmt::Text(r[1])});
    return true;
}

}  // namespace

bool ReadProjectFunctions(std::vector<dbops::IdNameItem>& functions) {
    return readPairs("SELECT id, name FROM project_functions", {}, functions);
}

bool ReadFunctionHolders(int projectId, int functionId, std::vector<dbops::IdNameItem>& users) {
    return readPairs(
        "SELECT DISTINCT u.userid, u.firstname FROM users u JOIN project_rights r ON r.userid = u.userid "
        "WHERE r.pid = ? AND r.funid = ?",
        {projectId, functionId}, users);
}

bool ReplaceFunctionHolders(int projectId, int functionId, const std::vector<dbops::IdNameItem>& users) {
    // The empty record carries no earlier rows, so this replacement is not tied to what a dialog
    // loaded.
    return ReplaceLoadedHolders(projectId, functionId, users, {}) == dbops::RowCheck::Unchanged;
}

dbops::LoadedRecord FunctionHoldersAsLoaded(int projectId, int functionId) {
    Conn c = Conn::PerCall();
    // Ordering by userid keeps the comparison independent of the order in which the engine returns
    // rows.
    return dbops::RecordAsLoaded(
        c, {dbops::RowsRead("SELECT userid FROM project_rights WHERE pid = ? AND funid = ? ORDER BY userid",
                            {projectId, functionId}, 1)});
}

dbops::RowCheck ReplaceLoadedHolders(int projectId, int functionId, const std::vector<dbops::IdNameItem>& users,
                                     const dbops::LoadedRecord& loaded) {
    Conn c = Conn::PerCall();
    std::vector<int> ids;
    // Keeps the caller's order and any duplicate ids.
    for (const auto& u : users) ids.push_back(u.id);
    return dbops::WriteIfUnchanged(
        c, loaded, [&](Conn& in) { return dbops::updateProjRights(in, projectId, ids, functionId); });
}

}  // namespace helm
