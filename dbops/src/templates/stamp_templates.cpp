/*
 * Reads stamp templates, their attributes and their placement from the database. In stemplates a
 * row with tag 0 is a system template and one with tag 1 is a project's set; an equal sfid ties
 * the set to its template, and most lookups here follow that link. The statements run through
 * stmt::Rows, whose empty optional means a failed read, kept apart from a read that found no rows
 * where the result type allows it. readTemplateRows serves both the single-project and the
 * many-project read.
 */
#include "dbops/templates/stamp_templates.h"

#include <cstdlib>
#include <map>
#include <set>

#include "dataaccess/variant_text.h"
#include "dbops/drawings/rows.h"
#include "dbops/projects/tree.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"

namespace dbops {

namespace {

std::string rawText(const adodb::Variant& v) { return dataaccess::VariantToText(v); }

bool appendTemplates(Conn& c, std::vector<StampTemplateItem>& items, const char* sql) {
    auto rows = stmt::Rows(c, sql, {}, 5);
    if (!rows) return false;
    // The SELECT gives sfid before pid, but the item takes pid first, hence r[4] before r[3].
    for (const auto& r : *rows)
        items.push_back({stmt::IntOf(r[0]), dataaccess::VariantToText(r[1]), stmt::IntOf(r[2]),
                         stmt::IntOf(r[4]), stmt::IntOf(r[3])});
    return true;
}

}  // namespace

// Appends the system templates, highest sid first, then the project sets by pid. If the second
// read fails the result is 0, yet items already holds the first group.
int getStamplateAtt(Conn& c, std::vector<StampTemplateItem>& items) {
    if (!appendTemplates(c, items,
                         "SELECT sid, sname, tag, sfid, pid FROM stemplates WHERE tag = 0 "
                         "ORDER BY sid DESC"))
        return 0;
    if (!appendTemplates(c, items,
                         "SELECT sid, sname, tag, sfid, pid FROM stemplates WHERE tag = 1 "
                         "ORDER BY pid"))
        return 0;
    return 1;
}

// Goes from the project's rows over their sfid to the system template. No match still succeeds and
// gives an empty name; a failed read leaves name as it was.
bool getStampName(Conn& c, int projectId, std::string& name) {
    auto rows = stmt::Rows(c,
                           "SELECT sname FROM stemplates WHERE tag = 0 AND sfid IN "
                           "(SELECT sfid FROM stemplates WHERE pid = ?)",
                           {projectId}, 1);
    if (!rows) return false;
    std::string found;
    if (!rows->empty()) {
        found = dataaccess::VariantToText((*rows)[0][0]);
        // A name of blanks only stays unchanged, because TrimLeadingBlanks keeps text that would
        // trim to nothing.
        TrimLeadingBlanks(found);
    }
    name = found;
    return true;
}

// Looks for the set under the first code that ReadParentCodes gives, not under projectId directly.
// A failed read, no codes, a first code of 0 and a missing set all return -1.
int GetPrjSfid(Conn& c, int projectId) {
    const auto parents = ReadParentCodes(c, projectId);
    if (!parents || parents->empty() || parents->front() == 0) return -1;
    auto copy = stmt::Rows(c, "SELECT sfid FROM stemplates WHERE pid = ? AND tag = 1", {parents->front()}, 1);
    if (!copy || copy->empty()) return -1;
    return stmt::IntOf((*copy)[0][0]);
}

namespace {

// The template rows of the projects the condition on stemplates s names
// ("s.pid = ?" or "s.pid IN (...)"), grouped by project: three statements
// whatever the number of projects.
bool readTemplateRows(Conn& c, const std::string& projects, const adodb::Params& params,
                      std::map<int, std::vector<TemplateAttributeRow>>& byProject) {
    // The inner join leaves out templates without attribute rows, so a project may get no entry in
    // byProject at all.
    auto found = stmt::Rows(c,
                            "SELECT s.sid, s.sname, s.description, a.aid, t.name, t.dvalue, a.dvalue, a.handle, "
                            "s.tag, t.required, s.pid "
                            "FROM stemplates s, stattribute a, attributes t "
                            "WHERE s.sid = a.sid AND a.aid = t.id AND " +
                                projects + " ORDER BY s.pid, s.sid, a.aid",
                            params, 11);
    if (!found) return false;
    // A project's set (tag 1) takes its grab lists from the system template
    // it was made from (tag 0, the same sfid): the set stores a handle for
    // every attribute, 0 where the template grabs nothing, which would read
    // as text 0. An attribute the template does not grab is grabbed by none.
    auto grabs = stmt::Rows(c,
                            "SELECT s.sid, a.aid, a.handle FROM stemplates s, stemplates t, stattribute a "
                            "WHERE " + projects + " AND s.tag = 1 AND t.sfid = s.sfid AND t.tag = 0 AND a.sid = t.sid "
                            "ORDER BY s.sid, t.sid",
                            params, 3);
    // A system template without attribute rows yields nothing in grabs. This read tells that case,
    // where the set grabs nothing either, from a set with no system template, which keeps its own
    // handles.
    auto withSystem = stmt::Rows(c,
                                 "SELECT DISTINCT s.sid FROM stemplates s, stemplates t "
                                 "WHERE " + projects + " AND s.tag = 1 AND t.sfid = s.sfid AND t.tag = 0",
                                 params, 1);
    if (!grabs || !withSystem) return false;
    std::set<int> fromSystem;
    for (const auto& r : *withSystem) fromSystem.insert(stmt::IntOf(r[0]));
    std::map<std::pair<int, int>, std::string> systemGrabs;
    // emplace keeps the first value for a key. With the order by t.sid, if system templates 4 and
    // 9 share the sfid, the handle of 4 wins.
    for (const auto& r : *grabs) systemGrabs.emplace(std::pair{stmt::IntOf(r[0]), stmt::IntOf(r[1])}, stmt::Text(r[2]));
    // The caller's map is touched only after all three reads have succeeded.
    byProject.clear();
    for (const auto& r : *found) {
        TemplateAttributeRow row;
        row.templateId = stmt::IntOf(r[0]);
        row.templateName = rawText(r[1]);
        row.description = rawText(r[2]);
        row.attributeId = stmt::IntOf(r[3]);
        row.attributeName = rawText(r[4]);
        row.attributeDefault = rawText(r[5]);
        row.templateValue = rawText(r[6]);
        row.handleText = stmt::Text(r[7]);
        row.tag = stmt::IntOf(r[8]);
        row.required = stmt::IntOf(r[9]);
        if (fromSystem.count(row.templateId)) {
            const auto grab = systemGrabs.find({row.templateId, row.attributeId});
            row.handleText = grab == systemGrabs.end() ? std::string() : grab->second;
        }
        // -1 means no grab and stays distinct from a stored 0: empty text gives -1, the text 0
        // gives 0.
        row.handle = row.handleText.empty() ? -1 : std::atoi(row.handleText.c_str());
        byProject[stmt::IntOf(r[10])].push_back(std::move(row));
    }
    return true;
}

}  // namespace

bool ReadProjectTemplateRows(Conn& c, int projectId, std::vector<TemplateAttributeRow>& rows) {
    std::map<int, std::vector<TemplateAttributeRow>> byProject;
    if (!readTemplateRows(c, "s.pid = ?", {projectId}, byProject)) return false;
    // For a project without rows, operator[] makes an empty list, so the caller's old rows are
    // still replaced.
    rows = std::move(byProject[projectId]);
    return true;
}

bool ReadTemplateRowsOfProjects(Conn& c, const std::vector<int>& projects,
                                std::map<int, std::vector<TemplateAttributeRow>>& byProject) {
    // No projects means no statements, but the map is emptied just as a successful read would do.
    if (projects.empty()) {
        byProject.clear();
        return true;
    }
    return readTemplateRows(c, "s.pid IN (" + stmt::IdList(projects) + ")", {}, byProject);
}

void ReadDrawingNumberAttrAndSymbol(Conn& c, int specialty, int& attributeId, std::string& symbol) {
    FindAttributeByRequired(c, 7, attributeId);
    auto symbols = stmt::Rows(c, "SELECT symbol FROM specialities WHERE id = ?", {specialty}, 1);
    // symbol keeps the caller's value if the read fails or finds no row, and no result reports it,
    // so set it beforehand.
    if (symbols && !symbols->empty()) symbol = stmt::Text((*symbols)[0][0]);
}

// Appends to names and returns how many this call added, or -1 on a failed read. Details stored
// with specialty 0 come back for every specialty asked for.
int ReadSpecialtyAttrNames(Conn& c, const std::string& attributeName, int specialty, bool defaultsOnly,
                           std::vector<std::string>& names) {
    std::string sql =
        "SELECT name FROM specialty_details WHERE aid IN (SELECT id FROM attributes WHERE name = ?) "
        "AND (specialty = ? OR specialty = 0)";
    if (defaultsOnly) sql += " AND flag = 1";
    sql += " ORDER BY id";
    auto rows = stmt::Rows(c, sql, {attributeName, specialty}, 1);
    if (!rows) return -1;
    for (const auto& r : *rows) names.push_back(rawText(r[0]));
    return static_cast<int>(rows->size());
}

// Returns -1 for a failed read, 0 for no configuration and 1 when placement was filled; it is
// unchanged otherwise. Of several matching rows the lowest id counts.
int ReadTemplatePlacement(Conn& c, int templateId, int dwgFlag, TemplatePlacement& placement) {
    auto rows = stmt::Rows(c,
                           "SELECT stleft, stright, sttop, stbottom, stinside, stoutside, stposition "
                           "FROM stconfig WHERE dwgflag = ? AND sfid IN (SELECT sfid FROM stemplates WHERE sid = ?) "
                           "ORDER BY id",
                           {dwgFlag, templateId}, 7);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    const auto& r = (*rows)[0];
    placement = {stmt::IntOf(r[0]), stmt::IntOf(r[1]), stmt::IntOf(r[2]), stmt::IntOf(r[3]),
                 stmt::IntOf(r[4]), stmt::IntOf(r[5]), stmt::IntOf(r[6])};
    return 1;
}

std::string TemplateFileColumn(TemplateFilePart part, int sizeIndex) {
    // The enum value is the index, so TemplateFilePart and this table must keep the same order:
    // value 1 with sizeIndex 3 gives spt3.
    static constexpr const char* kPrefix[] = {"SStp", "spt", "lstp", "lpt"};
    return kPrefix[static_cast<int>(part)] + std::to_string(sizeIndex);
}

// Uses the same result codes as ReadTemplatePlacement; sfid is written only on 1.
int ReadTemplateSfid(Conn& c, int templateId, int& sfid) {
    auto rows = stmt::Rows(c, "SELECT sfid FROM stemplates WHERE sid = ?", {templateId}, 1);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    sfid = stmt::IntOf((*rows)[0][0]);
    return 1;
}

// The second statement repeats the first one's condition as a subquery, so both cover the same
// sets. Change the two together.
LoadedRecord ProjectSetReads(int projectId) {
    return {RowsRead("SELECT sid, sfid, sname FROM stemplates WHERE pid = ? AND tag = 1 ORDER BY sid", {projectId}, 3),
            RowsRead("SELECT sid, aid, dvalue FROM stattribute WHERE sid IN "
                     "(SELECT sid FROM stemplates WHERE pid = ? AND tag = 1) ORDER BY sid, aid",
                     {projectId}, 3)};
}

// Starts from ProjectSetReads so that the statements and parameters match those of a real read,
// then marks each as loaded without running any here.
LoadedRecord NoProjectSet(int projectId) {
    LoadedRecord none = ProjectSetReads(projectId);
    for (LoadedRows& r : none) r.loaded = true;
    return none;
}

}  // namespace dbops
