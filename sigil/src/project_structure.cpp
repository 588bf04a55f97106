/*
 * Picks the project ids a template list is built from and reads the names, parents and label
 * settings that go with them. CollectProjectSet works on a connection its caller holds and adds to
 * the caller's list. The other functions open a connection for the call and pass the work to dbops
 * or to a small query, returning text and lists through reference parameters.
 */
#include "project_structure.h"

#include "dbops/projects/tree.h"
#include "dbops/settings/setupdesk.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "dbops/templates/frame_values.h"
#include "win/gbk.h"
#include "workstation.h"

namespace sigil {

using dbops::stmt::IntOf;
using dbops::stmt::Rows;
using dbops::stmt::Text;

int CollectProjectSet(dbops::Conn& c, const dbops::ProjectLevels& levels, int projectSet, int userId,
                      std::vector<int>& out) {
    if (projectSet == 0) return dbops::CollectUserOpenProjects(c, levels, out, userId);
    if (projectSet == 1) return dbops::CollectUserProjects(c, levels, out, userId);
    return dbops::CollectAllProjects(levels, out);
}

int CollectProjectSet(dbops::Conn& c, int projectSet, int userId, std::vector<int>& out) {
    const auto levels = dbops::ProjectLevels::Read(c);
    // Without the level table nothing is appended and the old size is the answer: a list that came
    // in with 3 ids still answers 3.
    if (!levels) return static_cast<int>(out.size());
    return CollectProjectSet(c, *levels, projectSet, userId, out);
}

void ApplyShowPrjNumber(int templateId, std::string& label) {
    auto c = dbops::Conn::PerCall();
    dbops::ApplyShowPrjNumber(c, templateId, label, 259);
}

bool IsProjectNameHidden(int templateId) {
    auto c = dbops::Conn::PerCall();
    if (dbops::ReadSetupdeskIntValue(c, "NoShowOnePrjName") != 1) return false;
    auto project = Rows(c, "SELECT pid FROM stemplates WHERE sid = ?", {templateId}, 1);
    if (!project || project->empty()) return false;
    const auto parents = dbops::ReadParentCodes(c, IntOf((*project)[0][0]));
    // Hiding needs the setting at exactly 1 and a first parent code of 0. A template without a
    // row, or parents that are empty or unreadable, keeps the name shown.
    return parents && !parents->empty() && parents->front() == 0;
}

void ReadTemplateProjectChildNumber(int templateId, std::string& text) {
    auto c = dbops::Conn::PerCall();
    dbops::ReadTemplateChildNumber(c, templateId, text, 259);
}

int GetParentProjectCode(int projectId) {
    auto c = dbops::Conn::PerCall();
    if (!c.ok()) return -1;
    return dbops::GetParentProjectId(c, projectId);
}

bool ReadAllProjectNames(std::vector<std::string>& names) {
    auto c = dbops::Conn::PerCall();
    auto rows = Rows(c, "SELECT name FROM projects ORDER BY id", {}, 1);
    if (!rows) return true;
    names.clear();
    for (const auto& r : *rows) {
        std::string name = Text(r[0]);
        // A blank name gets a placeholder instead of being dropped, so the list keeps one entry
        // per project row, in id order.
        names.push_back(name.empty() || name == " " ? std::string("没有项目名称") : name);
    }
    return true;
}

bool ReadUserOpenTreeProjects(int userId, std::vector<std::string>& names, std::vector<int>& ids) {
    auto c = dbops::Conn::PerCall();
    auto rows = Rows(c,
                     "SELECT DISTINCT id, name FROM projects WHERE pstatus = 0 AND "
                     "id IN (SELECT ccode FROM project_levels) AND "
                     "id IN (SELECT pid FROM assign WHERE userid = ?) ORDER BY id",
                     {userId}, 2);
    if (!rows) return true;
    // Cleared only once the rows are there, so a failed query leaves the caller's earlier lists as
    // they were. Both then grow in one pass: names[i] belongs to ids[i].
    names.clear();
    ids.clear();
    for (const auto& r : *rows) {
        ids.push_back(IntOf(r[0]));
        names.push_back(Text(r[1]));
    }
    return true;
}

}  // namespace sigil
