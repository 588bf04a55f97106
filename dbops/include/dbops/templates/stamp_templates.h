#pragma once
// Title-block templates (STemplates): library templates (tag 0) and the
// projects' copies of them (tag 1), which keep the sfid of the template they
// were made from; their attributes, placement (stConfig) and files (STFiles).
#include <map>
#include <string>
#include <vector>

#include "dbops/sql/conn.h"
#include "dbops/sql/row_guard.h"

namespace dbops {

struct StampTemplateItem {
    int sid = 0;
    std::string sname;
    int tag = 0;
    int pid = 0;
    int sfid = 0;
};

// Appends the library templates, newest first, then the copies by project.
// 1; 0 on failure.
int getStamplateAtt(Conn& c, std::vector<StampTemplateItem>& items);

// The name of the library template behind the project's copy, leading blanks
// removed; empty without one. false on failure, name untouched.
bool getStampName(Conn& c, int projectId, std::string& name);

// The sfid of the parent project's copy, which a sub-project uses; -1 for a
// top-level project, a parent without a copy, or on failure.
int GetPrjSfid(Conn& c, int projectId);

// The reads of a project's own set (its row of tag 1) and of the set's
// values, not yet run: what the title-block dialog loads and its save checks.
LoadedRecord ProjectSetReads(int projectId);
// The same reads as a snapshot of no set at all: what a writer that must find
// the project without one checks (CheckRowsUnchanged). Every such writer
// takes the same lock, so the second waits and then sees the first's set.
LoadedRecord NoProjectSet(int projectId);

// --- What the CAD modules read of a project's templates --------------------

// One attribute of one template of a project, as the join of STemplates,
// STAttribute and Attributes gives it.
struct TemplateAttributeRow {
    int templateId = 0;
    std::string templateName;
    std::string description;
    int attributeId = 0;
    std::string attributeName;
    std::string attributeDefault;  // Attributes.DValue
    std::string templateValue;     // STAttribute.DValue
    int handle = -1;         // the first label of the grab list; -1 when none
    std::string handleText;  // the whole grab list; empty when nothing is grabbed
    int tag = 0;
    int required = 0;
};

// The rows of every template of the project, by template id and then
// attribute id; a template without attributes gives none. A project's set
// made from a system template grabs what that template grabs. false when a
// query fails (rows untouched).
bool ReadProjectTemplateRows(Conn& c, int projectId, std::vector<TemplateAttributeRow>& rows);
// The same rows of every one of the projects at once, by project (a project
// without rows has no entry): for lists over many projects. false when a
// query fails (byProject untouched).
bool ReadTemplateRowsOfProjects(Conn& c, const std::vector<int>& projects,
                                std::map<int, std::vector<TemplateAttributeRow>>& byProject);

// The id of the first attribute with Required 7 (the drawing number) and
// the symbol of the speciality; each left as it is without a row.
void ReadDrawingNumberAttrAndSymbol(Conn& c, int specialty, int& attributeId, std::string& symbol);

// The value texts of Specialty_details offered for the attribute of that
// name to the speciality (or to every speciality, 0); with defaultsOnly only
// those of flag 1. Appended; their number, -1 when the query fails.
int ReadSpecialtyAttrNames(Conn& c, const std::string& attributeName, int specialty, bool defaultsOnly,
                           std::vector<std::string>& names);

// Placement of a template set's title block on one paper (stConfig).
struct TemplatePlacement {
    int left = 0, right = 0, top = 0, bottom = 0;  // margins
    int inside = 0, outside = 0;                   // border line widths
    int position = 0;                              // stPosition
};
// The stConfig row of the template's set for the paper (dwgFlag): 1 read, 0
// without a row (placement untouched), -1 when the query fails.
int ReadTemplatePlacement(Conn& c, int templateId, int dwgFlag, TemplatePlacement& placement);

// --- Template files of a set (table STFiles) -------------------------------

// The four files of one paper in their stored order: title-block drawing,
// its placement record, countersign drawing, its placement record.
enum class TemplateFilePart { Stamp = 0, StampPlacement = 1, Seal = 2, SealPlacement = 3 };
// The STFiles column of the part for paper 0..4: "SStp%d", "spt%d", "lstp%d", "lpt%d".
std::string TemplateFileColumn(TemplateFilePart part, int sizeIndex);

// The sfid of the template: 1 with sfid set, 0 without a row, -1.
int ReadTemplateSfid(Conn& c, int templateId, int& sfid);

}  // namespace dbops
