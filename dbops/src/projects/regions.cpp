/*
 * Loads the regions of a project and the specialities assigned in it, with blanks and tabs trimmed
 * from the texts. Both readers append to the caller's vectors without clearing them, and return
 * false before adding anything if the read fails.
 */
#include "dbops/projects/regions.h"

#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"

namespace dbops {

namespace {
std::string trimmedRegion(const adodb::Variant& v) { return TrimBlanksAndTabs(stmt::Text(v)); }
}  // namespace

bool ReadProjectRegions(Conn& c, int projectId, std::vector<ProjectRegion>& out) {
    if (!c.ok()) return false;
    const auto rows = stmt::Rows(c,
                                 "SELECT id, regionname, insertpntnumber, insertpntx, insertpnty, parentid "
                                 "FROM xr_region WHERE pid = ? ORDER BY parentid",
                                 {projectId}, 6);
    if (!rows) return false;
    // The columns are reordered here: parentid is selected last but goes second, right after the
    // id.
    for (const auto& r : *rows)
        out.push_back({stmt::IntOf(r[0]), stmt::IntOf(r[5]), trimmedRegion(r[1]), trimmedRegion(r[2]), stmt::RealOf(r[3]),
                       stmt::RealOf(r[4])});
    return true;
}

bool ReadProjectSpecialities(Conn& c, int projectId, int userId, bool allUsers, std::vector<std::string>& names,
                             std::vector<unsigned>& ids) {
    if (!c.ok()) return false;
    // Several users may share a speciality within a project, so DISTINCT lists it once. The user
    // filter is added to the text and its value to params together, keeping placeholders and
    // values in step.
    std::string sql =
        "SELECT DISTINCT s.id, s.name FROM assign a, specialities s WHERE a.pid = ? AND a.specialty = s.id";
    adodb::Params params{projectId};
    if (!allUsers) {
        sql += " AND a.userid = ?";
        params.push_back(userId);
    }
    const auto rows = stmt::Rows(c, sql, params, 2);
    if (!rows) return false;
    for (const auto& r : *rows) {
        names.push_back(trimmedRegion(r[1]));
        ids.push_back(static_cast<unsigned>(stmt::IntOf(r[0])));
    }
    return true;
}

}  // namespace dbops
