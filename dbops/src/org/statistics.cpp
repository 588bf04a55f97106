/*
 * Builds staff statistics as rows of text, one for each assignment of a user to a stage and
 * speciality. statUsersFields picks the users of a project, walks the projects to cover for each,
 * counts drawings and resolves ids through GetStatisticsNames. statUsersRcd runs the same work and
 * joins each row with commas. Results are 1 or 0, and rows are appended to what the caller already
 * holds.
 */
#include "dbops/org/statistics.h"

#include "adodb/sql.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"

namespace dbops {

namespace {

// Keeps a failed query (nullopt) apart from one that found nothing (an empty vector).
std::optional<std::vector<int>> ids(Conn& c, const std::string& sql, const adodb::Params& p) {
    auto rows = stmt::Rows(c, sql, p, 1);
    if (!rows) return std::nullopt;
    std::vector<int> out;
    for (const auto& r : *rows) out.push_back(stmt::IntOf(r[0]));
    return out;
}

}  // namespace

// An id with no row still counts as success and leaves its output string as it was, so callers
// should pass in empty strings. A failed query returns 0, possibly after earlier names were filled
// in.
int GetStatisticsNames(Conn& c, int userId, std::string& firstName, std::string& loginName,
                       int specialityId, std::string& specialityName, int stageId,
                       std::string& stageName, int projectId, std::string& projectName) {
    if (!c.ok()) return 0;
    auto user = stmt::Rows(c, "SELECT firstname, loginname FROM users WHERE UserId = ?",
                           {userId}, 2);
    if (!user) return 0;
    if (!user->empty()) {
        firstName = TrimWhiteSpace(stmt::Text((*user)[0][0]));
        loginName = TrimWhiteSpace(stmt::Text((*user)[0][1]));
    }
    struct Lookup {
        const char* sql;
        int id;
        std::string* out;
    } lookups[] = {
        {"SELECT name FROM specialities WHERE id = ?", specialityId, &specialityName},
        {"SELECT name FROM wstage WHERE id = ?", stageId, &stageName},
        {"SELECT name FROM projects WHERE id = ?", projectId, &projectName},
    };
    for (const auto& l : lookups) {
        auto rows = stmt::Rows(c, l.sql, {l.id}, 1);
        if (!rows) return 0;
        if (!rows->empty()) *l.out = TrimWhiteSpace(stmt::Text((*rows)[0][0]));
    }
    return 1;
}

int statUsersFields(Conn& c, std::vector<std::vector<std::string>>& rows, int projectId,
                    const StaffRowFields& fields, bool byFirstName) {
    if (!c.ok()) return 0;
    // Both forms take the single projectId parameter. The sorted one reads from users, so an
    // assigned id without a users row drops out; userid settles the order of equal first names.
    const std::string members =
        byFirstName ? "SELECT userid FROM users WHERE userid IN (SELECT userid FROM assign WHERE pid = ?) "
                      "ORDER BY " + adodb::sql::GbkOrder(c.engine(), "firstname") + ", userid"
                    : std::string("SELECT DISTINCT userid FROM assign WHERE pid = ?");
    auto users = ids(c, members, {projectId});
    if (!users) return 0;
    for (int user : *users) {
        auto projects = ids(c, "SELECT DISTINCT pid FROM assign WHERE userid = ?", {user});
        if (!projects) return 0;
        const int projectCount = static_cast<int>(projects->size());
        // projectId still selects the users, but with allProjects each one is reported across all
        // their projects. projectCount is the full number in either case.
        const std::vector<int> covered =
            fields.allProjects ? *projects : std::vector<int>{projectId};
        for (int project : covered) {
            auto drawings = ids(c,
                                "SELECT fid FROM drfiles WHERE create_by = ? AND pid = ? "
                                "AND fileext = ?",
                                {user, project, kDrawingExt});
            if (!drawings) return 0;
            const int drawingCount = static_cast<int>(drawings->size());
            auto pairs =
                stmt::Rows(c, "SELECT wid, specialty FROM assign WHERE userid = ? AND pid = ?",
                           {user, project}, 2);
            if (!pairs) return 0;
            // A user with two stages in one project gets two rows, both repeating the same drawing
            // count, so adding that column up would count drawings twice.
            for (const auto& pair : *pairs) {
                const int stage = stmt::IntOf(pair[0]), speciality = stmt::IntOf(pair[1]);
                // Declared afresh for each pair, so a name that is not found stays empty and does
                // not repeat the previous row's.
                std::string first, login, specialityName, stageName, projectName;
                if (!GetStatisticsNames(c, user, first, login, speciality, specialityName, stage,
                                        stageName, project, projectName))
                    return 0;
                // The first name always leads. Fields switched off are left out entirely, so later
                // columns move left: with only workStage on, the stage name is the second column.
                std::vector<std::string> row{first};
                auto add = [&row](bool on, const std::string& field) {
                    if (on) row.push_back(field);
                };
                add(fields.loginName, login);
                add(fields.speciality, specialityName);
                add(fields.projectCount, std::to_string(projectCount));
                add(fields.workStage, stageName);
                add(fields.drawingCount, std::to_string(drawingCount));
                add(fields.allProjects, projectName);
                rows.push_back(std::move(row));
            }
        }
    }
    return 1;
}

int statUsersRcd(Conn& c, std::vector<std::string>& rows, int projectId,
                 const StaffRowFields& fields) {
    std::vector<std::vector<std::string>> fieldRows;
    const int ok = statUsersFields(c, fieldRows, projectId, fields, false);
    // Runs even when ok is 0, so rows finished before the failure still reach the caller.
    for (const auto& r : fieldRows) {
        std::string row;
        for (size_t i = 0; i < r.size(); ++i) row += (i ? "," : "") + r[i];
        rows.push_back(std::move(row));
    }
    return ok;
}

}  // namespace dbops
