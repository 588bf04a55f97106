/*
 * Runs each walk over the project levels on a connection made for that call and translates the
 * outcome into the result codes and int or unsigned ids its callers use. The selection functions
 * build on each other: getccodeTree formats what getccodeTreeIds collects, and getccodeTreeIds
 * reads the ids, then the parent table, and passes both to AppendWithAncestors.
 */
#include "projects/project_tree.h"


#include "dbops/projects/tree.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/generic.h"
#include "dbops/text/numbers.h"

namespace helm {

int getParentProject(dbops::Conn& c, int projectId) {
    if (!c.ok()) return -1;
    return dbops::getParentProject(c, projectId);
}

int getParentProject(int projectId) {
    dbops::Conn c = dbops::Conn::PerCall();
    return helm::getParentProject(c, projectId);
}

int getPrjAncestorIds(const std::vector<unsigned>& projects, std::vector<unsigned>& out) {
    if (projects.empty()) return 1;
    dbops::Conn c = dbops::Conn::PerCall();
    if (!c.ok()) {
        // Without a connection the call fails only if some id would need a lookup: {0, 0} still
        // gives 1, {0, 12} gives 0. Read as int, an id above INT_MAX is negative and counts as
        // skipped.
        for (unsigned p : projects)
            if (static_cast<int>(p) > 0) return 0;
        return 1;
    }
    return dbops::getMultiLevelPrjIDs(c, projects, out);
}

int getPrjAncestors(int code, std::vector<int>& codes) {
    dbops::Conn c = dbops::Conn::PerCall();
    // A fresh vector, so that its size shows how far the walk came whatever codes already held.
    // With rc 0 and no more than the starting code in it, the first level failed.
    std::vector<unsigned> walk;
    int rc = dbops::getPrjAncestors(c, code, walk);
    for (unsigned u : walk) codes.push_back(static_cast<int>(u));
    // Only a failure of the first level counts; deeper ones end the walk.
    return walk.size() <= 1 && rc == 0 ? 0 : 1;
}

int getccodeTreeIds(const std::string& selection, const adodb::Params& params,
                    std::vector<unsigned>& ids, std::optional<dbops::ParentCodes>* parentsRead) {
    dbops::Conn c = dbops::Conn::PerCall();
    if (!c.ok()) return 0;
    std::vector<std::string> found;
    if (!dbops::GetAFieldValue(c, selection, found, params)) return 0;
    std::vector<int> projects;
    projects.reserve(found.size());
    for (const std::string& text : found) projects.push_back(dbops::AtoiLike(text));
    // The level table read once for the whole list.
    auto parents = dbops::ReadAllParentCodes(c);
    AppendWithAncestors(parents, projects, ids);
    // Moved out only after the walk has used it.
    if (parentsRead) *parentsRead = std::move(parents);
    return 1;
}

void AppendWithAncestors(const std::optional<dbops::ParentCodes>& parents, const std::vector<int>& projects,
                         std::vector<unsigned>& ids) {
    for (const int id : projects) {
        if (parents)
            dbops::getPrjAncestors(*parents, id, ids);
        else
            ids.push_back(static_cast<unsigned>(id));
    }
}

std::optional<dbops::ParentCodes> ReadProjectParents() {
    dbops::Conn c = dbops::Conn::PerCall();
    if (!c.ok()) return std::nullopt;
    return dbops::ReadAllParentCodes(c);
}

int getccodeTree(const std::string& selection, std::string& clause, const adodb::Params& params) {
    clause.clear();
    std::vector<unsigned> ids;
    if (!getccodeTreeIds(selection, params, ids)) return 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) clause += " or ";
        // Ids 12, 3 and 0 give "id = 12 or id = 3 or id = 0". A selection without rows returns 1
        // with an empty clause, so a caller must check for that before putting it into a
        // statement.
        clause += "id = " + std::to_string(static_cast<int>(ids[i]));
    }
    return 1;
}

int getChildCcode(int projectId, std::vector<int>& codes) {
    dbops::Conn c = dbops::Conn::PerCall();
    if (!c.ok()) return 0;
    return dbops::getChildCcode(c, projectId, codes);
}

int getChildPrj(int projectId, dbops::ProjectConditions& out) {
    dbops::Conn c = dbops::Conn::PerCall();
    return dbops::getChildPrj(c, projectId, out);
}

int getProjNames(int projectId, std::string& path) {
    dbops::Conn c = dbops::Conn::PerCall();
    if (!c.ok()) return 0;
    return dbops::getProjNames(c, projectId, path);
}

}  // namespace helm
