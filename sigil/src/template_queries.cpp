/*
 * Answers the module's questions about templates, attributes and designers from the database.
 * LoadTemplateList does the largest job: it resolves the project set, reads templates, numbers and
 * settings in bulk, and joins them in memory into entries built with AddTemplateAttr. The other
 * functions are mostly single lookups, and they signal failure in different ways: -1, 0, false, or
 * an output left as it was. Where several rows match a single-value lookup ordered by id, the
 * lowest id wins. Most functions ask for a connection of their own, while LookupAttributeId works
 * on the one its caller passes.
 */
#include "template_queries.h"

#include <map>

#include "dbops/drawings/rows.h"
#include "dbops/projects/tree.h"
#include "dbops/settings/setupdesk.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "dbops/templates/frame_values.h"
#include "dbops/templates/stamp_templates.h"
#include "drawing_store.h"
#include "project_structure.h"
#include "queries.h"
#include "win/gbk.h"
#include "workstation.h"

namespace sigil {

namespace {

using dbops::stmt::IdList;
using dbops::stmt::IntOf;
using dbops::stmt::Rows;
using dbops::stmt::Text;

auto conn() { return dbops::Conn::PerCall(); }

// The lengths an entry's texts have always had.
constexpr size_t kDescriptionLimit = 51;
constexpr size_t kLabelLimit = 511;
constexpr size_t kNameLimit = 257;
constexpr size_t kTemplateValueLimit = 257;
constexpr size_t kDefaultLimit = 101;
// The project's number and child number as a label takes them.
constexpr size_t kProjectTextLimit = 259;

// Replaces values by the texts of the rows once the statement ran.
void fillValueList(const std::string& sql, std::vector<std::string>& values, bool keepEmpty) {
    auto c = conn();
    auto rows = Rows(c, sql, {}, 1);
    // A failed statement returns before the clear, so the caller keeps its old values; a statement
    // that finds no rows empties the list.
    if (!rows) return;
    values.clear();
    for (const auto& r : *rows) {
        std::string text = Text(r[0]);
        if (keepEmpty || !text.empty()) values.push_back(std::move(text));
    }
}

// The earlier values offered for an attribute: the project names for the
// project name (code 1), else the distinct values of its column (none
// without one).
void fillEarlierValues(int required, const std::string& column, std::vector<std::string>& values, bool keepEmpty) {
    // Code 1 takes precedence even when a column is given. For another code without a column no
    // statement runs, and values is not even cleared.
    if (required == 1)
        fillValueList("SELECT name FROM projects ORDER BY id", values, keepEmpty);
    else if (!column.empty())
        fillValueList("SELECT DISTINCT " + column + " FROM drattributes ORDER BY " + column, values, keepEmpty);
}

}  // namespace

// Builds one entry per project that has template rows, in the order of the collected project set,
// and sets count to the size of the returned list. The vector is first sized by the number of
// templates, filled from the front and cut at the end. Two projects with two templates and one
// template start with three slots and end with two entries, as templates of one project share an
// entry. The early exits return an empty list with count 0.
std::vector<StampTemplateEntry> LoadTemplateList(int& count, int projectSet, int userId) {
    count = 0;
    auto c = conn();
    if (!c.ok()) return {};
    // The tree, the templates and the projects' numbers are read once for
    // the whole list: its cost follows the templates, not the catalog.
    const auto levels = dbops::ProjectLevels::Read(c);
    if (!levels) return {};
    std::vector<int> projects;
    // An empty set has to stop here, since the ids go into an IN (...) list, which SQL does not
    // accept empty.
    if (CollectProjectSet(c, *levels, projectSet, userId, projects) <= 0 || projects.empty()) return {};
    auto counted = Rows(c, "SELECT COUNT(*) FROM stemplates WHERE tag > 0 AND pid IN (" + IdList(projects) + ")", {}, 1);
    if (!counted || counted->empty()) return {};
    const int templates = IntOf((*counted)[0][0]);
    if (templates <= 0) return {};

    std::vector<StampTemplateEntry> list(static_cast<size_t>(templates));
    const int specialty = ReadSpecialty();
    int numberAttr = 0;
    std::string symbol;
    dbops::ReadDrawingNumberAttrAndSymbol(c, specialty, numberAttr, symbol);
    // The settings and the file states are the same for every entry.
    const bool childNumbers = IsProjChildNumberOn() == 1;
    const bool showFileStates = IsShowPaperSypeOn() == 1;
    // Stays empty when the setting is off; otherwise it is read once and copied into each finished
    // entry.
    std::vector<FileStateEntry> fileStates;
    if (showFileStates) {
        int states = 0;
        fileStates = GetFileStates(states);
    }
    std::map<int, std::vector<dbops::TemplateAttributeRow>> rowsOf;
    if (!dbops::ReadTemplateRowsOfProjects(c, projects, rowsOf)) return {};
    std::string numberMode;
    const bool numbered = dbops::ReadSetupdeskValue(c, "ShowPrjNumber", numberMode);
    const bool hideTopNames = dbops::ReadSetupdeskIntValue(c, "NoShowOnePrjName") == 1;
    struct Numbers {
        std::string number, child;
    };
    std::map<int, Numbers> numbersOf;
    std::vector<int> withTemplates;
    // Only projects that own template rows need their numbers read, which keeps the next IN list
    // short.
    for (const auto& [project, rows] : rowsOf) withTemplates.push_back(project);
    if (withTemplates.empty()) return {};
    // A failure here does not end the load. numbersOf then stays empty, labels go without a
    // project number and the child number counts as empty text.
    if (auto numbers = Rows(c, "SELECT id, prjnumber, prjchildnumber FROM projects WHERE id IN (" +
                                   IdList(withTemplates) + ")", {}, 3)) {
        for (const auto& r : *numbers) numbersOf.emplace(IntOf(r[0]), Numbers{Text(r[1]), Text(r[2])});
    }

    int filled = 0;
    for (int projectId : projects) {
        // The slots were sized by a separate count, so this test keeps the index inside the vector
        // if the rows cover more projects than were counted.
        if (filled >= templates) break;
        const auto found = rowsOf.find(projectId);
        if (found == rowsOf.end()) continue;
        const auto& rows = found->second;
        const auto numbers = numbersOf.find(projectId);
        // Null when the project has no row among the numbers read; the uses below test for it.
        const Numbers* project = numbers == numbersOf.end() ? nullptr : &numbers->second;
        int depth = 0;
        dbops::GetProjectDepth(*levels, projectId, &depth);
        // Four blanks per level: depth 2 indents by 8, and a depth of 0 or less gives none.
        const std::string indent(static_cast<size_t>(depth > 0 ? depth : 0) * 4, ' ');
        const auto parents = levels->parents(projectId);
        // A project whose parent list begins with 0 is treated as topmost; with NoShowOnePrjName
        // at 1, its attribute of code 1 starts empty.
        const bool nameHidden = hideTopNames && !parents.empty() && parents.front() == 0;

        // The reference stays valid through the row loop because the vector is not resized until
        // all projects are done. A project that produces nothing leaves the slot untouched for the
        // next one.
        StampTemplateEntry& entry = list[static_cast<size_t>(filled)];
        bool produced = false;
        int previous = 0;
        for (const auto& row : rows) {
            std::string value = win::gbkTruncate(row.templateValue, kTemplateValueLimit);
            // For the drawing number attribute the project's child number and the symbol replace
            // the template's stored value: child "03" with symbol "-" gives "03-". If both are
            // empty, AddTemplateAttr falls back to the attribute's default.
            if (row.attributeId == numberAttr && childNumbers) {
                const std::string child = project ? win::gbkTruncate(project->child, kProjectTextLimit) : std::string();
                value = win::gbkTruncate(child + symbol, kTemplateValueLimit);
            }
            // The header is set at the project's first row and again wherever the template id
            // changes from the row before, so the entry ends with the header of the last such
            // change.
            if (!produced || row.templateId != previous) {
                // A second template of the project takes over the entry's
                // header; its attributes join those of the first.
                std::string label = win::gbkTruncate(indent + row.templateName, kLabelLimit);
                // The label is cut to its limit before this call, so the indentation and name are
                // already in place when the number is worked in.
                if (numbered && project) dbops::ShowPrjNumber(numberMode, project->number, label, kProjectTextLimit);
                entry.templateId = row.templateId;
                entry.label = label;
                entry.description = win::gbkTruncate(row.description, kDescriptionLimit);
                entry.defaultsApplied = 0;
                previous = row.templateId;
                produced = true;
            }
            AddTemplateAttr(entry, win::gbkTruncate(row.attributeName, kNameLimit), row.attributeId,
                            win::gbkTruncate(row.attributeDefault, kDefaultLimit), value, row.handleText,
                            std::to_string(row.required));
            // Clearing has to follow AddTemplateAttr: an empty value passed in would have been
            // replaced by the default.
            if (row.required == 1 && nameHidden) entry.attributeValues.back().clear();
        }
        if (!produced) continue;
        if (showFileStates) {
            entry.fileStates = fileStates;
            entry.englishName = "英文名称";
        }
        ++filled;
    }
    // Drops the slots that were not filled, so that the list's size and count agree.
    list.resize(static_cast<size_t>(filled));
    count = filled;
    return list;
}

// Appends to whatever the entry already holds. The added attributes carry id 0 and empty texts, so
// only their names and their order by id are meaningful. Returns 0 on success and -1 when the
// statement fails, in which case the entry is unchanged.
int LoadAttributeNameList(StampTemplateEntry& list) {
    auto c = conn();
    auto rows = Rows(c, "SELECT name FROM attributes ORDER BY id", {}, 1);
    if (!rows) return -1;
    for (const auto& r : *rows) AddTemplateAttr(list, Text(r[0]), 0, {}, {}, {}, {});
    return 0;
}

// Returns -1 alike for a failed statement, an unknown name and a null id.
int LookupAttributeId(dataaccess::CAdoDatabase& db, const std::string& name) {
    auto c = dbops::Conn::Use(db);
    auto rows = Rows(c, "SELECT id FROM attributes WHERE name = ? ORDER BY id", {name}, 1);
    if (!rows || rows->empty() || (*rows)[0][0].IsNull()) return -1;
    return IntOf((*rows)[0][0]);
}

// The result is inverted: false means that name was set, true that it was left alone. Codes other
// than 1 are turned down without a query.
bool GetRequiredAttrName(int code, std::string& name) {
    if (code != 1) return true;
    adodb::Variant v;
    if (ReadFirstValue("SELECT name FROM attributes WHERE required = ? ORDER BY id", {code}, v) != 1) return true;
    name = win::gbkTruncate(Text(v), 99);
    return false;
}

// A result of 0 can mean a failed read, an unknown attribute or a stored code of 0; callers cannot
// tell these apart.
int GetAttributeRequired(int attributeId) {
    adodb::Variant v;
    if (ReadFirstValue("SELECT required FROM attributes WHERE id = ?", {attributeId}, v) != 1) return 0;
    return IntOf(v);
}

// Returns how many attributes carry the code, not an id; the lowest id goes out through the
// pointer. With no match the result is 0 and *id keeps its value, and -1 means the statement
// failed.
int GetAttributeIdByRequired(int code, int* id) {
    auto c = conn();
    auto rows = Rows(c, "SELECT id FROM attributes WHERE required = ? ORDER BY id", {code}, 1);
    if (!rows) return -1;
    if (!rows->empty() && id) *id = IntOf((*rows)[0][0]);
    return static_cast<int>(rows->size());
}

// Here the id is the result and the code goes out through the optional pointer, which is written
// only when the name is found.
int GetAttributeIdAndRequired(const std::string& name, int* required) {
    auto c = conn();
    auto rows = Rows(c, "SELECT id, required FROM attributes WHERE name = ? ORDER BY id", {name}, 2);
    if (!rows || rows->empty()) return -1;
    if (required) *required = IntOf((*rows)[0][1]);
    return IntOf((*rows)[0][0]);
}

// Turns the id into a zero-based index, so id 7 gives 6. That matches a position in a list ordered
// by id only while the ids run from 1 without gaps. Without a designer attribute *index is
// unchanged.
void GetDesignerAttrIndex(int* index) {
    adodb::Variant v;
    if (ReadFirstValue("SELECT id FROM attributes WHERE required = 5 ORDER BY id", {}, v) == 1 && index)
        *index = IntOf(v) - 1;
}

void ReadDrawingNumberAttrAndSymbol(int specialty, int* attributeId, std::string& symbol) {
    auto c = conn();
    if (!c.ok()) return;
    // The caller's id is passed in as the starting value, so it survives if the read does not set
    // one.
    int id = attributeId ? *attributeId : 0;
    dbops::ReadDrawingNumberAttrAndSymbol(c, specialty, id, symbol);
    if (attributeId) *attributeId = id;
}

// False covers both a failed read and a specialty without values for the attribute.
bool ReadSpecialtyAttrValues(int specialty, const std::string& attributeName, std::vector<std::string>& values) {
    auto c = conn();
    return dbops::ReadSpecialtyAttrNames(c, attributeName, specialty, false, values) > 0;
}

bool ReadSpecialtyAttrDefault(int specialty, const std::string& attributeName, std::string& value) {
    auto c = conn();
    std::vector<std::string> found;
    // The positive count has to be checked before front() is used; on false the caller's value is
    // untouched.
    if (dbops::ReadSpecialtyAttrNames(c, attributeName, specialty, true, found) <= 0) return false;
    value = win::gbkTruncate(found.front(), 511);
    return true;
}

// Finds the column through the attribute's id in the chosen template. If either index is out of
// range the column stays empty, and for codes other than 1 values then keeps its old content.
// Empty texts are left out. The result is true in each case, so it says nothing about success.
bool ReadAttributeValueList(int attributeIndex, int templateIndex, const std::vector<StampTemplateEntry>& list,
                            std::vector<std::string>& values, int required) {
    std::string column;
    if (templateIndex >= 0 && templateIndex < static_cast<int>(list.size())) {
        const auto& ids = list[static_cast<size_t>(templateIndex)].attributeIds;
        if (attributeIndex >= 0 && attributeIndex < static_cast<int>(ids.size()))
            column = dbops::AttributeColumn(ids[static_cast<size_t>(attributeIndex)]);
    }
    fillEarlierValues(required, column, values, false);
    return true;
}

bool ReadAttributeValueListByIndex(int attributeIndex, int /*unused1*/, int /*unused2*/,
                                   std::vector<std::string>& values, int required) {
    // Adding 1 turns the zero-based index back into an id, the reverse of GetDesignerAttrIndex:
    // index 6 reads the column of attribute 7. Unlike ReadAttributeValueList, this one keeps empty
    // texts.
    fillEarlierValues(required, dbops::AttributeColumn(attributeIndex + 1), values, true);
    return true;
}

// When several templates share the name, the one with the lowest sid is returned; -1 stands for no
// match or a failed read.
int GetTemplateIdByName(const std::string& name) {
    adodb::Variant v;
    if (ReadFirstValue("SELECT sid FROM stemplates WHERE sname = ? ORDER BY sid", {name}, v) != 1 || v.IsNull())
        return -1;
    return IntOf(v);
}

int GetTemplateProjectId(int templateId) {
    adodb::Variant v;
    if (ReadFirstValue("SELECT pid FROM stemplates WHERE sid = ?", {templateId}, v) != 1) return -1;
    return IntOf(v);
}

// Looks first for an assignment to a stage tied to an attribute of code 5, and tries the two stage
// names only if there is none. A failed first statement returns false without the second attempt.
bool IsTemplateProjectDesigner(int userId, int templateId) {
    auto c = conn();
    // Every attribute of the designer's code counts, so a second one does not
    // turn the designer away.
    auto bound = Rows(c,
                      "SELECT userid FROM assign WHERE userid = ? AND "
                      "pid IN (SELECT pid FROM stemplates WHERE sid = ?) AND "
                      "wid IN (SELECT id FROM wstage WHERE attrid IN (SELECT id FROM attributes WHERE required = 5))",
                      {userId, templateId}, 1);
    if (!bound) return false;
    if (!bound->empty()) return true;
    auto named = Rows(c,
                      "SELECT userid FROM assign WHERE userid = ? AND "
                      "pid IN (SELECT pid FROM stemplates WHERE sid = ?) AND "
                      "wid IN (SELECT id FROM wstage WHERE name = ? OR name = ?)",
                      {userId, templateId, std::string("设计"), std::string("设计人")}, 1);
    return named && !named->empty();
}

bool ReadTemplateMargins(TemplateMargins& margins, int templateId, signed char paperCode) {
    auto c = conn();
    dbops::TemplatePlacement placement;
    // Integer division drops the last digit of paperCode, so 23 asks for placement 2.
    const int found = dbops::ReadTemplatePlacement(c, templateId, paperCode / 10, placement);
    if (found < 0) return false;
    // A template without a stored placement still succeeds, with these fixed margins; only a
    // failed read returns false, and it leaves margins unchanged.
    if (found == 0)
        margins = {2500, 1000, 1000, 1000, 100, 0};
    else
        margins = {placement.left, placement.right, placement.top, placement.bottom, placement.inside,
                   placement.outside};
    return true;
}

int ReadTemplatePosition(int templateId, signed char paperCode) {
    auto c = conn();
    dbops::TemplatePlacement placement;
    // Unlike ReadTemplateMargins there is no fallback: a missing placement and a failed read both
    // give -1.
    if (dbops::ReadTemplatePlacement(c, templateId, paperCode / 10, placement) != 1) return -1;
    return placement.position;
}

}  // namespace sigil
