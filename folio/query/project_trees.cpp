/*
 * Copies project, region, speciality and work stage rows from the dbops queries into the caller's
 * arrays and vectors. The project functions give dbops a callback that converts one row and adds
 * it to the caller's array, while regions are read whole into a vector and then copied. Nothing is
 * kept between calls.
 */
#include "query/project_trees.h"

#include "dbops/projects/regions.h"
#include "dbops/review/assignments.h"
#include "dbops/sql/conn.h"

namespace folio {

namespace {

// The lambda holds the raw pointer, so the array must outlive the walk. What Add returns goes back
// to dbops.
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
        // Without a connection the parent levels cannot be read, but the node itself still reaches
        // the array.
        projects->Add(*node);
        return;
    }
    dbops::WalkProjectAncestors(conn, userId, {node->name, node->id, node->parentCode, node->status}, into(projects));
}

bool GetRegionTree(int projectId, CRegionNodeArray* regions) {
    auto conn = dbops::Conn::PerCall();
    std::vector<dbops::ProjectRegion> found;
    // Rows land in a local vector first, so a failed statement adds nothing to regions.
    if (!dbops::ReadProjectRegions(conn, projectId, found)) return false;
    for (const dbops::ProjectRegion& r : found) {
        RegionNode node;
        node.id = r.id;
        node.parentId = r.parentId;
        node.name = r.name;
        node.insertPointNumber = r.insertPointNumber;
        node.x = r.x;
        node.y = r.y;
        regions->Add(node);
    }
    return true;
}

bool GetProjectSpecialities(int userId, int projectId, std::vector<std::string>& names, std::vector<unsigned>& ids,
                            bool allUsers) {
    auto conn = dbops::Conn::PerCall();
    return dbops::ReadProjectSpecialities(conn, projectId, userId, allUsers, names, ids);
}

bool GetRequiredAndName(std::vector<std::string>& names, std::vector<unsigned>& levels) {
    auto conn = dbops::Conn::PerCall();
    return conn.ok() && dbops::GetRequiredAndName(conn, names, levels);
}

}  // namespace folio
