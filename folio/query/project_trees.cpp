#include "query/project_trees.h"

#include "dbops/review/assignments.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"

namespace folio {

namespace {

namespace stmt = dbops::stmt;

std::string trimmed(const adodb::Variant& v) { return dbops::TrimBlanksAndTabs(stmt::Text(v)); }

dbops::AddProjectNode into(CProjectNodeArray* projects) {
    return [projects](const dbops::ReviewProjectNode& n) {
        ProjectNode node;
        node.name = n.name;
        node.id = n.id;
        node.parentCode = n.parentCode;
        node.status = n.status;
        return projects->Add(node);
    };
}

}  // namespace

bool GetUserProjectTree(int userId, CProjectNodeArray* projects) {
    auto conn = dbops::Conn::PerCall();
    if (!conn.ok()) return false;
    return dbops::GetMyChildProjects(conn, userId, into(projects));
}

void AddProjectAncestors(int userId, ProjectNode* node, CProjectNodeArray* projects) {
    auto conn = dbops::Conn::PerCall();
    if (!conn.ok()) {
        projects->Add(*node);
        return;
    }
    dbops::WalkProjectAncestors(conn, userId, {node->name, node->id, node->parentCode, node->status}, into(projects));
}

bool GetRegionTree(int projectId, CRegionNodeArray* regions) {
    auto conn = dbops::Conn::PerCall();
    if (!conn.ok()) return false;
    const auto rows = stmt::Rows(conn,
                                 "SELECT id, regionname, insertpntnumber, insertpntx, insertpnty, parentid "
                                 "FROM xr_region WHERE pid = ? ORDER BY parentid",
                                 {projectId}, 6);
    if (!rows) return false;
    for (const auto& r : *rows) {
        RegionNode node;
        node.id = stmt::IntOf(r[0]);
        node.name = trimmed(r[1]);
        node.insertPointNumber = trimmed(r[2]);
        node.x = stmt::RealOf(r[3]);
        node.y = stmt::RealOf(r[4]);
        node.parentId = stmt::IntOf(r[5]);
        regions->Add(node);
    }
    return true;
}

bool GetProjectSpecialities(int userId, int projectId, std::vector<std::string>& names, std::vector<unsigned>& ids,
                            bool allUsers) {
    auto conn = dbops::Conn::PerCall();
    if (!conn.ok()) return false;
    std::string sql =
        "SELECT DISTINCT s.id, s.name FROM assign a, specialities s WHERE a.pid = ? AND a.specialty = s.id";
    adodb::Params params{projectId};
    if (!allUsers) {
        sql += " AND a.userid = ?";
        params.push_back(userId);
    }
    const auto rows = stmt::Rows(conn, sql, params, 2);
    if (!rows) return false;
    for (const auto& r : *rows) {
        names.push_back(trimmed(r[1]));
        ids.push_back(static_cast<unsigned>(stmt::IntOf(r[0])));
    }
    return true;
}

bool GetRequiredAndName(std::vector<std::string>& names, std::vector<unsigned>& levels) {
    auto conn = dbops::Conn::PerCall();
    return conn.ok() && dbops::GetRequiredAndName(conn, names, levels);
}

}  // namespace folio
