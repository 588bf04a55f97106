/*
 * Gives the catalogue plain functions over the dbops queries, so that its callers need not handle
 * connections. Each function takes a per-call connection, passes its arguments on and turns the
 * dbops status into its own result, mostly true for a status of exactly 1. Nothing is cached
 * between calls, so a loop over many projects is better served by GetPrjNames or
 * ReadProjectParents, which read all at once.
 */
#include "query/catalogue_rows.h"

#include "dbops/projects/cad_lists.h"
#include "dbops/projects/tree.h"
#include "dbops/sql/conn.h"
#include "dbops/templates/drawing_lists.h"
#include "dbops/templates/frame_values.h"

namespace folio {

bool getDwgList(int projectId, int specialityId, std::vector<std::string>& rows, std::string& projectNumber,
                bool withEdition, std::vector<unsigned>& fileIds) {
    auto c = dbops::Conn::PerCall();
    return dbops::getDwgList(c, projectId, specialityId, rows, projectNumber, withEdition, fileIds) == 1;
}

bool GetNeedName(int projectId, int specialityId, std::string& stage1, std::string& stage5, std::string& stage3,
                 std::string& stage4, std::string& organizer, std::string& stage2) {
    auto c = dbops::Conn::PerCall();
    // The six outputs share one type, so a swapped pair would still compile: the order is stage 1,
    // 5, 3, 4, organizer, stage 2.
    return dbops::GetNeedName(c, projectId, specialityId, stage1, stage5, stage3, stage4, organizer, stage2) == 1;
}

bool GetPprjName(int projectId, std::string& name) {
    auto c = dbops::Conn::PerCall();
    // The connection is tested first; without one the query is not tried and name stays as it was.
    return c.ok() && dbops::ReadTopProjectName(c, projectId, name) == 1;
}

bool getBuilderUnit(int projectId, std::string& unit) {
    auto c = dbops::Conn::PerCall();
    return dbops::getBuilderUnit(c, projectId, unit) == 1;
}

std::string getCustomerName(int projectId) {
    auto c = dbops::Conn::PerCall();
    std::string client;
    // The status is dropped on purpose of the signature: a caller cannot tell a failure from a
    // project without a client.
    dbops::getCustomerName(c, projectId, client);
    return client;
}

bool getPrjAreaAndValues(int projectId, std::string& area, std::string& fee) {
    auto c = dbops::Conn::PerCall();
    return dbops::getPrjAreaAndValues(c, projectId, area, fee) == 1;
}

int GetRefCompanyName(std::string& names, int projectId) {
    auto c = dbops::Conn::PerCall();
    return c.ok() ? dbops::ReadInstituteNames(c, projectId, names) : -1;
}

bool hasShowPrj(int userId, int projectId) {
    auto c = dbops::Conn::PerCall();
    return dbops::hasShowPrj(c, userId, projectId) == 1;
}

bool GetPrjName(int projectId, std::string& name) {
    auto c = dbops::Conn::PerCall();
    return dbops::GetPrjName(c, projectId, name) == 1;
}

std::map<int, std::string> GetPrjNames(const std::vector<unsigned>& projectIds) {
    auto c = dbops::Conn::PerCall();
    std::map<int, std::string> names;
    // Names gathered before a failure are thrown away, so the caller gets a full answer or none.
    if (dbops::ReadProjectNames(c, projectIds, names) != 1) names.clear();
    return names;
}

std::optional<dbops::ParentCodes> ReadProjectParents() {
    auto c = dbops::Conn::PerCall();
    if (!c.ok()) return std::nullopt;
    return dbops::ReadAllParentCodes(c);
}

int getParentProject(int projectId) {
    auto c = dbops::Conn::PerCall();
    // A lost connection gives -1 and not 0, since 0 would pass for a top project.
    return c.ok() ? dbops::getParentProject(c, projectId) : -1;
}

bool GetProjectsWithAncestors(const std::vector<unsigned>& projects, std::vector<unsigned>& result) {
    auto c = dbops::Conn::PerCall();
    return c.ok() && dbops::GetProjectsWithAncestors(c, projects, result);
}

int getDefaultStampId() {
    auto c = dbops::Conn::PerCall();
    return dbops::getDefaultStampId(c);
}

}  // namespace folio
