#include "projects/project_form.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "admin/catalog_reach.h"
#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "dbops/org/fees.h"
#include "dbops/projects/cad_lists.h"
#include "dbops/projects/creation.h"
#include "dbops/projects/moved_out.h"
#include "dbops/projects/records.h"
#include "dbops/projects/tree.h"
#include "dbops/rights/project_rights.h"
#include "dbops/sql/changed_columns.h"
#include "dbops/sql/column_widths.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "projects/project_fees.h"

namespace helm {

using dbops::Conn;
namespace stmt = dbops::stmt;

namespace {

constexpr const char* kAddLog = "创建项目";
constexpr const char* kModifyLog = "修改项目";

std::string trimBlanks(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The id of the named row of a list table: 1 found, 0 none (id 0), -1 failure.
int idOfName(Conn& c, const char* sql, const std::string& name, int& id) {
    adodb::Variant v;
    const int got = stmt::FirstValue(c, sql, {name}, v);
    id = got == 1 ? stmt::IntOf(v) : 0;
    return got;
}

// A fee typed in ten thousand yuan as the money column stores it; an empty
// box stays unset.
std::optional<long long> fenOf(const std::string& tenThousandYuan) {
    if (trimBlanks(tenThousandYuan).empty()) return std::nullopt;
    return dbops::AmountInFen(tenThousandYuan);
}

adodb::Variant feeOf(const std::string& tenThousandYuan) {
    const std::optional<long long> fen = fenOf(tenThousandYuan);
    return fen ? stmt::FenValue(*fen) : adodb::Variant();
}

// A list the user left unset stores no id; a name not (or no longer) listed
// stores 0, as before.
std::optional<int> chosenId(const std::string& name, int id) {
    return name.empty() ? std::nullopt : std::optional<int>(id);
}

// The project's row as the form loads it, and as a change must still find it.
constexpr const char* kProjectRead =
    "SELECT name, prjnumber, pstatus, begintime, builderunit, organizer, type, "
    "charge, nocharge, uplevels, downlevels, upfloor, downfloor, uparea, "
    "downarea, marks, basetype, structtype, prjchildnumber "
    "FROM projects WHERE id = ?";
constexpr int kProjectColumns = 19;
// modifyProject: another workstation changed the row since the form loaded it.
constexpr int kChangedElsewhere = -2;
// modifyProject: a text or fee its column cannot hold, refused before any write.
constexpr int kValueRefused = -3;

// A renamed project's level row and its title-block set, which carries its
// name into every drawing stamped from it.
bool renameIn(Conn& in, const std::string& name, int projectId) {
    return stmt::Run(in, "UPDATE project_levels SET name = ? WHERE ccode = ?", {name, projectId}) &&
           stmt::Run(in, "UPDATE stemplates SET sname = ? WHERE pid = ? AND tag = 1", {name, projectId}) &&
           stmt::Run(in,
                     "UPDATE stattribute SET dvalue = ? WHERE sid IN (SELECT sid FROM stemplates WHERE pid = ? "
                     "AND tag = 1) AND aid IN (SELECT id FROM attributes WHERE required = 1)",
                     {name, projectId});
}

int modifyProject(Conn& c, ProjectForm& f, const ProjectPlace& p, int organizer, int type,
                  int base, int structure) {
    if (!dbops::ProjectTextsFit(f.name, f.number, f.builderUnit, f.marks, p.writeChildNumber ? &f.childNumber : nullptr))
        return kValueRefused;
    // As for a new project: the embedded engine would keep a fee its column cannot hold.
    for (const std::string* fee : {&f.received, &f.outstanding}) {
        const long long fen = dbops::AmountInFen(*fee);
        if (fen > dbops::kMaxMoneyFen || fen < -dbops::kMaxMoneyFen) return kValueRefused;
    }
    // Only what the user changed from what the dialog showed is written: an
    // unset column nobody touched stays unset.
    const ProjectFields& was = f.shown;
    auto day = [](const win::DateTime& d) { return win::DateTime{d.year, d.month, d.day}; };
    // A count goes in as an int, a height or area as the double its float widens to.
    dbops::ChangedColumns set;
    set.Set("name", was.name, f.name, f.name);
    set.Set("prjnumber", was.number, f.number, f.number);
    set.Set("begintime", day(was.begin), day(f.begin), day(f.begin));
    set.Set("builderunit", was.builderUnit, f.builderUnit, f.builderUnit);
    set.Set("organizer", was.leaderName, f.leaderName, organizer);
    set.Set("type", was.typeName, f.typeName, type);
    set.Set("charge", was.received, f.received, feeOf(f.received));
    set.Set("nocharge", was.outstanding, f.outstanding, feeOf(f.outstanding));
    set.Set("uplevels", was.upLevels, f.upLevels, stmt::OrNull(f.upLevels));
    set.Set("downlevels", was.downLevels, f.downLevels, stmt::OrNull(f.downLevels));
    set.Set("upfloor", was.upFloor, f.upFloor, stmt::OrNull(f.upFloor));
    set.Set("downfloor", was.downFloor, f.downFloor, stmt::OrNull(f.downFloor));
    set.Set("uparea", was.upArea, f.upArea, stmt::OrNull(f.upArea));
    set.Set("downarea", was.downArea, f.downArea, stmt::OrNull(f.downArea));
    set.Set("marks", was.marks, f.marks, f.marks);
    set.Set("basetype", was.baseTypeName, f.baseTypeName, base);
    set.Set("structtype", was.structName, f.structName, structure);
    if (p.writeChildNumber) set.Set("prjchildnumber", was.childNumber, f.childNumber, f.childNumber);
    const bool renamed = set.Changed("name");
    // The next save of the same dialog starts from what this one stored.
    dbops::LoadedRecord record;
    if (f.loaded.loaded) record.push_back(f.loaded);
    const ProjectMembersSave* m = p.members;
    if (m) record.insert(record.end(), m->loaded->begin(), m->loaded->end());
    const dbops::RowCheck held = dbops::WriteAndAdvance(c, record, [&](Conn& in) {
        return dbops::ProjectOpenToWrites(in, p.projectId) &&
               set.Update(in, "projects", "id = ?", {p.projectId}) && (!renamed || renameIn(in, f.name, p.projectId)) &&
               (!m || writeMembersIn(in, p.projectId, f.name, *m->members, m->how));
    });
    if (held != dbops::RowCheck::Unchanged) return held == dbops::RowCheck::Changed ? kChangedElsewhere : -1;
    auto next = record.begin();
    if (f.loaded.loaded) f.loaded = std::move(*next++);
    if (m) m->loaded->assign(std::make_move_iterator(next), std::make_move_iterator(record.end()));
    f.shown = f;
    return p.projectId;
}

// The names the form shows for the project's leader, type, base type and
// structure form (each empty when not found).
void namesOf(Conn& c, int organizer, int type, int base, int structure, ProjectForm& f) {
    f.leaderName.clear();
    adodb::Variant v;
    if (stmt::FirstValue(c, "SELECT firstname FROM users WHERE userid = ?", {organizer}, v) == 1)
        f.leaderName = stmt::Text(v);
    f.typeName.clear();
    dbops::getProjectTypename(c, type, f.typeName);
    f.baseTypeName.clear();
    dbops::getBasetypeName(c, base, f.baseTypeName);
    f.structName.clear();
    dbops::getStructtypeName(c, structure, f.structName);
}

}  // namespace

int SaveProjectForm(ProjectForm& f, const ProjectPlace& p, FormRefusal& refusal) {
    refusal = {};
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    int type = 0, organizer = 0, base = 0, structure = 0;
    // Each check in the dialog's order: 1 passes, 0 refuses with its text,
    // -1 stops without a message.
    std::string wide;  // the refusal of a text wider than its column
    struct Check {
        const char* text;
        const char* caption;
        std::function<int()> run;
    };
    const std::vector<Check> checks = {
        {"项目编号不能为空!", "提示信息：", [&] {
             f.number = trimBlanks(f.number);
             f.childNumber = dbops::TrimWhiteSpace(f.childNumber);
             return f.number.empty() ? 0 : 1;
         }},
        {"项目名称不能为空!", "提示信息：", [&] {
             f.name = trimBlanks(f.name);
             f.builderUnit = dbops::TrimWhiteSpace(f.builderUnit);
             f.typeName = dbops::TrimWhiteSpace(f.typeName);
             return f.name.empty() ? 0 : 1;
         }},
        // The typed texts against their columns, which neither engine checks.
        {"", "提示信息：", [&] {
             const struct {
                 const char* label;
                 const char* column;
                 std::string text;
             } typed[] = {{"项目名称", "name", f.name},
                          {"项目编号", "prjnumber", f.number},
                          {"建设单位", "builderunit", f.builderUnit},
                          {"子项编号", "prjchildnumber", p.writeChildNumber ? f.childNumber : std::string()}};
             for (const auto& t : typed)
                 if (std::string why = dbops::TooWideText(t.label, "projects", t.column, t.text); !why.empty()) {
                     wide = why;
                     return 0;
                 }
             return 1;
         }},
        {"", "", [&] {
             return idOfName(c, "SELECT id FROM projecttype WHERE name = ?", f.typeName, type) < 0 ? -1
                                                                                               : 1;
         }},
        {"工程负责人不能为空!", "提示信息：", [&] {
             f.leaderName = dbops::TrimWhiteSpace(f.leaderName);
             if (f.leaderName.empty()) return 0;
             return idOfName(c, "SELECT userid FROM users WHERE firstname = ?", f.leaderName,
                             organizer) == 1
                        ? 1
                        : 0;
         }},
        {"基础类型不能为空!", "提示信息：", [&] {
             // A change that leaves an unset base type alone keeps it unset.
             if (p.modify && f.baseTypeName.empty() && f.shown.baseTypeName.empty()) return 1;
             if (f.baseTypeName.empty()) return 0;
             return idOfName(c, "SELECT id FROM basetype WHERE name = ?", f.baseTypeName, base) < 0 ? 0
                                                                                                 : 1;
         }},
        {"", "", [&] {
             idOfName(c, "SELECT id FROM structtype WHERE name = ?", f.structName, structure);
             return 1;
         }},
        // A rename is compared with the project's siblings, the project itself
        // left out; a new project with the children of its parent.
        {"项目名称已存在,请更换!", "提示信息：", [&] {
             if (p.modify) {
                 const int parent = dbops::getParentProject(c, p.projectId);
                 if (parent < 0) return 0;
                 return dbops::hasPrjExist(c, parent, f.name, p.projectId) == 0 ? 1 : 0;
             }
             return dbops::hasPrjExist(c, p.child ? p.treeProject : 0, f.name) == 0 ? 1 : 0;
         }},
    };
    for (const auto& check : checks) {
        const int r = check.run();
        if (r == 1) continue;
        if (r == 0) refusal = {*check.text ? check.text : wide, check.caption};
        // Under a selected project the name message has the caption without its colon.
        if (r == 0 && &check == &checks.back() && !p.modify && p.child) refusal.caption = "提示信息";
        return -1;
    }

    if (p.modify) {
        int id = -1;
        const uint64_t mark = FailureMark();
        if (!p.members) {
            id = modifyProject(c, f, p, organizer, type, base, structure);
        } else if (g_dbConnection.EnsureOpen()) {
            // The members' log rows are written on the shared connection:
            // the whole change runs there, in one transaction.
            Conn shared = g_dbConnection.Use();
            id = modifyProject(shared, f, p, organizer, type, base, structure);
        }
        if (id == kChangedElsewhere)
            refusal = {p.members ? std::string(kRecordChanged) + kProjectNotStored : kRecordChanged, "修改项目", true};
        else if (id < 0 && dbops::RefusedAsMovedOut())
            refusal = {dbops::kMovedOutRefusal, "修改项目"};
        // An unreachable catalog is told once, as the outage, and no more.
        else if (id < 0 && id != kValueRefused && p.members && !ToldCatalogLost(mark))
            refusal = {WriteFailureText(mark, (std::string("数据库操作失败!") + kProjectNotStored).c_str()), "提示"};
        g_sysSettings.WriteProjLogAsUser(f.name, kModifyLog, id < 0 ? "失败" : "成功");
        return id < 0 ? -1 : id;
    }
    dbops::NewProject n;
    n.isChild = p.child;
    n.parentId = p.child ? p.treeProject : 0;
    n.name = f.name;
    n.prjNumber = f.number;
    n.manager = p.creator;
    n.year = f.begin.year;
    n.month = f.begin.month;
    n.day = f.begin.day;
    n.builderUnit = f.builderUnit;
    n.organizer = organizer;
    n.type = chosenId(f.typeName, type);
    // Carried as whole fen: single precision keeps about seven digits, and a
    // fee of 1234.57 (ten thousand yuan) came out a yuan short through it.
    n.chargeFen = fenOf(f.received);
    n.noChargeFen = fenOf(f.outstanding);
    n.upLevels = f.upLevels;
    n.downLevels = f.downLevels;
    n.upFloor = f.upFloor;
    n.downFloor = f.downFloor;
    n.upArea = f.upArea;
    n.downArea = f.downArea;
    n.marks = f.marks;
    n.baseType = base;
    n.structType = chosenId(f.structName, structure);
    n.storageServer = p.storageServer;
    n.childNumber = f.childNumber;
    n.writeChildNumber = p.writeChildNumber;
    const int id = dbops::addNewPrj(c, n);
    g_sysSettings.WriteProjLogAsUser(f.name, kAddLog, id < 0 ? "失败" : "成功");
    return id < 0 ? -1 : id;
}

double SizeAsShown(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", FLT_DIG, static_cast<double>(v));
    return std::strtod(text, nullptr);
}

int LoadProjectForm(int projectId, bool withChildNumber, ProjectForm& f) {
    f.loaded = {};
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    auto rows = stmt::Rows(c, kProjectRead, {projectId}, kProjectColumns);
    if (!rows || rows->empty()) return -1;
    const auto& r = (*rows)[0];
    std::vector<std::string> shown;
    for (const auto& v : r) shown.push_back(stmt::Text(v));
    f.loaded = dbops::RowAsShown(kProjectRead, {projectId}, std::move(shown));
    f.name = stmt::Text(r[0]);
    f.number = stmt::Text(r[1]);
    f.status = stmt::IntOf(r[2]);
    // The begin date is a date on both engines; its text form is never parsed.
    if (r[3].vt() == adodb::VT_DATE) f.begin = r[3].AsDate();
    else if (auto d = win::DateTime::Parse(stmt::Text(r[3]))) f.begin = *d;
    f.builderUnit = stmt::Text(r[4]);
    namesOf(c, stmt::IntOf(r[5]), stmt::IntOf(r[6]), stmt::IntOf(r[16]), stmt::IntOf(r[17]), f);
    // An unset column shows as an empty box, not as 0.
    auto fee = [](const adodb::Variant& v) { return v.IsNull() ? std::string() : FeeText(stmt::FenOf(v) / 1000000.0); };
    f.received = fee(r[7]);
    f.outstanding = fee(r[8]);
    auto whole = [](const adodb::Variant& v) { return v.IsNull() ? std::nullopt : std::optional<int>(stmt::IntOf(v)); };
    f.upLevels = whole(r[9]);
    f.downLevels = whole(r[10]);
    auto size = [](const adodb::Variant& v) {
        return v.IsNull() ? std::nullopt : std::optional<float>(static_cast<float>(SizeAsShown(static_cast<float>(stmt::RealOf(v)))));
    };
    f.upFloor = size(r[11]);
    f.downFloor = size(r[12]);
    f.upArea = size(r[13]);
    f.downArea = size(r[14]);
    f.marks = stmt::Text(r[15]);
    if (withChildNumber) f.childNumber = stmt::Text(r[18]);
    f.shown = f;
    return 1;
}

void AdoptStoredChildNumber(int projectId, ProjectForm& f) {
    if (!f.loaded.loaded || f.loaded.rows.size() != 1) return;
    Conn c = Conn::PerCall();
    adodb::Variant v;
    if (c.ok() && stmt::FirstValue(c, "SELECT prjchildnumber FROM projects WHERE id = ?", {projectId}, v) == 1)
        f.loaded.rows[0].back() = f.shown.childNumber = stmt::Text(v);
}

int CopyProjectForm(int projectId, ProjectForm& f) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    dbops::ProjectInfo p;
    const int got = dbops::getProject(c, projectId, p);
    if (got <= 0) return got;
    f.number = p.PrjNumber;
    f.childNumber = p.prjChildNumber;
    f.name = p.name;
    f.builderUnit = p.builderunit;
    namesOf(c, p.organizer, p.type, p.basetype, p.structtype, f);
    return 1;
}

int RollBackNewProject(int projectId, const std::vector<int>& logIds) {
    Conn c = Conn::PerCall();
    return dbops::rollAddPrjData(c, projectId, logIds);
}

void SetDefaultProjectRights(int projectId) {
    Conn c = Conn::PerCall();
    dbops::setDefaultPrjRight(c, projectId);
}

bool TopProjectName(int treeProject, const std::string& name, std::string& root) {
    Conn c = Conn::PerCall();
    std::string top;
    if (!c.ok() || dbops::ReadTopProjectName(c, treeProject, top) != 1) return false;
    root += top.empty() ? name : top;
    return true;
}

}  // namespace helm
