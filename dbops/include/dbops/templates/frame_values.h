#pragma once
// The attribute values a new title-block frame of a project starts with: the
// template defaults rewritten by the child number, the speciality's choices,
// the users of the stage, the bracket lists; and the template name as shown.
// The stamp module and the shared library run these rules.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// The ShowPrjNumber setting applied to a template's shown name: "01" gives
// "name  [number]", "10" "[number]  name" (cut to limit GBK bytes); no setting,
// another one or no project number leave label as it is.
void ApplyShowPrjNumber(Conn& c, int templateId, std::string& label, size_t limit);
// The same rule with the setting's value and the project's number at hand.
void ShowPrjNumber(const std::string& mode, const std::string& number, std::string& label, size_t limit);
// prjChildNumber of the template's project, cut to limit GBK bytes (empty
// without a project row); text untouched when the query fails.
void ReadTemplateChildNumber(Conn& c, int templateId, std::string& text, size_t limit);
// "[a],[b]" as "a b ": a value that begins with "[" and holds "]," loses its
// leading bracket, and each "]" (with a ",[" right after it) becomes a blank.
// Other values are returned as they are. At most 1024 characters are taken.
std::string FlattenBracketList(const std::string& value);

struct StartingAttribute {
    int aid = -1;
    int handle = -1;
    int required = -1;
    std::string name;
    std::string value;
};
struct ProjectFrame {
    bool named = false;  // a template was found: sid and shownName are set
    int sid = 0;
    std::string shownName;
    std::vector<StartingAttribute> attrs;
};
// The attributes of every template of the project (by template id, then
// attribute id) with their starting values for the speciality and user; the
// frame names the last template. frame.attrs is replaced. 1; 0 when a query
// fails (what was appended stays).
int FillProjectFrame(Conn& c, int projectId, int specialty, int userId, ProjectFrame& frame);

}  // namespace dbops

namespace dbops {

// The institute names printed in a title block: the CompanyName rows of the
// project's template sets (every row, by id, for a project id of 0 or less)
// joined by ";" and appended to names: 2. Without rows the setting
// "CompanyName" replaces names, trimmed: 1 (names unchanged without the
// setting). -1 when the setting cannot be read.
int ReadInstituteNames(Conn& c, int projectId, std::string& names);

}  // namespace dbops
