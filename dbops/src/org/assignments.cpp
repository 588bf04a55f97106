/*
 * Reads and writes the assign rows that tie a user to a stage and a speciality within a project,
 * and looks up stage names. Two negative project ids get a computed list instead of stored rows.
 * The writes pass their statement to WriteIntoProject as a callback rather than running it
 * themselves.
 */
#include "dbops/org/assignments.h"

#include "dbops/projects/moved_out.h"
#include "dbops/sql/statements.h"

namespace dbops {

using stmt::IntOf;
using stmt::Text;

int getAssignProject(Conn& c, int projectId, std::vector<AssignInfo>& list) {
    list.clear();
    auto rows = stmt::Rows(c,
                           "SELECT userid, wid, specialty, remark FROM assign WHERE pid = ? "
                           "ORDER BY specialty, wid",
                           {projectId}, 4);
    if (!rows) return -1;
    for (auto& r : *rows)
        list.push_back(AssignInfo{projectId, IntOf(r[0]), IntOf(r[1]), IntOf(r[2]), Text(r[3])});
    return static_cast<int>(rows->size());
}

// The pid stored is projectId; a project id carried inside row is not consulted.
bool InsertAssign(Conn& c, int projectId, const AssignInfo& row) {
    return WriteIntoProject(c, projectId, [&] {
        return stmt::Run(c, "INSERT INTO assign (pid, userid, wid, specialty, remark) VALUES (?, ?, ?, ?, ?)",
                         {projectId, row.userid, row.wid, row.specialty, row.remark});
    });
}

bool DeleteProjectAssign(Conn& c, int projectId) {
    return WriteIntoProject(c, projectId, [&] { return stmt::Run(c, "DELETE FROM assign WHERE pid = ?", {projectId}); });
}

// Pairs each speciality's users with every stage: two users and three stages give six rows for
// that speciality. Id -100 covers speciality 1 only, -200 covers them all, and other ids return -1
// with the list emptied.
int getAssignByStampPrj(Conn& c, int pseudoProjectId, std::vector<AssignInfo>& list) {
    list.clear();
    const char* specialities = nullptr;
    if (pseudoProjectId == -100)
        specialities = "SELECT id FROM Specialities WHERE id = 1 ORDER BY id";
    else if (pseudoProjectId == -200)
        specialities = "SELECT id FROM Specialities ORDER BY id";
    else
        return -1;
    auto specs = stmt::Rows(c, specialities, {}, 1);
    if (!specs) return -1;
    int made = 0;
    for (auto& s : *specs) {
        const int specialty = IntOf(s[0]);
        auto users = stmt::Rows(c, "SELECT userid FROM user_specialities WHERE specialty = ?",
                                {specialty}, 1);
        if (!users) return -1;
        for (auto& u : *users) {
            auto stages = stmt::Rows(c, "SELECT id FROM WStage", {}, 1);
            // A failure here returns -1 but leaves the rows made so far in the list.
            if (!stages) return -1;
            for (auto& w : *stages) {
                list.push_back(AssignInfo{pseudoProjectId, IntOf(u[0]), IntOf(w[0]), specialty, {}});
                ++made;
            }
        }
    }
    return made;
}

// Writes name only when it returns 1, which is why getWStageName clears it first; 0 means no such
// stage.
int ReadStageName(Conn& c, int stageId, std::string& name) {
    const auto rows = stmt::Rows(c, "SELECT name FROM wstage WHERE id = ?", {stageId}, 1);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    name = Text((*rows)[0][0]);
    return 1;
}

int getWStageName(Conn& c, int stageId, std::string& name) {
    name.clear();
    return ReadStageName(c, stageId, name);
}

}  // namespace dbops
