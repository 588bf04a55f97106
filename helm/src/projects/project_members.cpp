#include "projects/project_members.h"

#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "dbops/org/assignments.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "people/rights.h"

namespace helm {
namespace {

namespace stmt = dbops::stmt;

// The project's drawings that have a version.
constexpr const char* kDrawings =
    "SELECT fid FROM drfiles WHERE pid = ? AND fid IN (SELECT fid FROM drfilehistory)";

// Those drawings by fid; empty when the query failed.
std::vector<int> versionedDrawings(dbops::Conn& c, int projectId) {
    std::vector<int> fids;
    if (auto rows = stmt::Rows(c, std::string(kDrawings) + " ORDER BY fid", {projectId}, 1))
        for (const stmt::Row& row : *rows) fids.push_back(stmt::IntOf(row[0]));
    return fids;
}

// Gives a new member its rights on the project's drawings that have a version
// (read once by the caller), unless it holds a right on one of them already:
// flag 1 for a system manager, else 0. A failed insert is passed over.
void GrantMemberDrawingRights(dbops::Conn& c, int projectId, int userId,
                              const std::vector<int>& drawings) {
    if (drawings.empty()) return;
    auto held = stmt::Rows(
        c, std::string("SELECT fid FROM security WHERE userid = ? AND fid IN (") + kDrawings + ")",
        {userId, projectId}, 1);
    if (!held || !held->empty()) return;
    const int flag = IsSysManager(userId) == 1 ? 1 : 0;
    for (int fid : drawings)
        stmt::Run(c, "INSERT INTO security (fid, userid, flag) VALUES (?, ?, ?)", {fid, userId, flag});
}

}  // namespace

dbops::LoadedRows projectMembersRead(int projectId) {
    return dbops::RowsRead("SELECT userid, wid, specialty, remark FROM assign WHERE pid = ? "
                           "ORDER BY userid, wid, specialty, remark",
                           {projectId}, 4);
}

bool getProjectMembers(int projectId, std::vector<AssignItem>& members, dbops::LoadedRecord* loaded) {
    members.clear();
    if (loaded) loaded->clear();
    if (!g_dbConnection.EnsureOpen()) return false;
    dbops::Conn c = g_dbConnection.Use();
    // Read first: a change between the two reads is then taken for another
    // workstation's rather than missed.
    if (loaded) *loaded = dbops::RecordAsLoaded(c, {projectMembersRead(projectId)});
    auto rows = stmt::Rows(c,
                           "SELECT a.userid, a.wid, a.specialty, a.remark, u.firstname "
                           "FROM assign a JOIN users u ON u.userid = a.userid WHERE a.pid = ? "
                           "ORDER BY a.specialty, a.wid, a.userid",
                           {projectId}, 5);
    if (!rows) return false;
    for (const stmt::Row& r : *rows)
        members.push_back({projectId, stmt::IntOf(r[0]), stmt::IntOf(r[1]), stmt::IntOf(r[2]),
                           stmt::Text(r[4]), stmt::Text(r[3])});
    return true;
}

bool writeMembersIn(dbops::Conn& in, int projectId, const std::string& projectName,
                    const std::vector<AssignItem>& members, const MemberWrite& how) {
    if (how.replace) {
        if (!dbops::DeleteProjectAssign(in, projectId)) return false;
        if (how.logReplace) g_sysSettings.WriteProjLogAsUser(projectName, "从项目中删除所有人员", "成功");
    }
    // The members' own inserts do not change which drawings have a version.
    const std::vector<int> drawings = how.grantDrawingRights ? versionedDrawings(in, projectId) : std::vector<int>{};
    for (const AssignItem& m : members) {
        if (!dbops::InsertAssign(in, projectId, {projectId, m.userid, m.wid, m.specialty, m.remark})) return false;
        g_sysSettings.WriteProjLogAsUser(projectName, "添加人员:<" + m.firstName + ">到项目中", "成功");
        GrantMemberDrawingRights(in, projectId, m.userid, drawings);
    }
    return true;
}

dbops::RowCheck writeProjectMembers(int projectId, const std::string& projectName,
                                    const std::vector<AssignItem>& members, dbops::LoadedRecord& loaded,
                                    const MemberWrite& how) {
    if (!g_dbConnection.EnsureOpen()) return dbops::RowCheck::Failed;
    dbops::Conn c = g_dbConnection.Use();
    // The log rows and the drawing rights join this transaction, so a failed
    // save leaves neither a half member list nor log entries of it.
    return dbops::WriteAndAdvance(
        c, loaded, [&](dbops::Conn& in) { return writeMembersIn(in, projectId, projectName, members, how); });
}

}  // namespace helm
