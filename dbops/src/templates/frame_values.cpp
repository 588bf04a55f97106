#include "dbops/templates/frame_values.h"

#include "dbops/settings/setupdesk.h"
#include "dbops/sql/statements.h"
#include "dbops/templates/stamp_templates.h"
#include "dbops/text/trims.h"
#include "win/gbk.h"

namespace dbops {

using stmt::IntOf;
using stmt::Rows;
using stmt::Text;

namespace {

constexpr size_t kTextLimit = 255;

}  // namespace

void ApplyShowPrjNumber(Conn& c, int templateId, std::string& label, size_t limit) {
    std::string mode;
    if (!ReadSetupdeskValue(c, "ShowPrjNumber", mode)) return;
    auto rows = Rows(c, "SELECT prjnumber FROM projects WHERE id IN (SELECT pid FROM stemplates WHERE sid = ?)",
                     {templateId}, 1);
    if (!rows || rows->empty()) return;
    ShowPrjNumber(mode, Text((*rows)[0][0]), label, limit);
}

void ShowPrjNumber(const std::string& mode, const std::string& number, std::string& label, size_t limit) {
    if (mode == "01")
        label = win::gbkTruncate(label + "  [" + number + "]", limit);
    else if (mode == "10")
        label = win::gbkTruncate("[" + number + "]  " + label, limit);
}

void ReadTemplateChildNumber(Conn& c, int templateId, std::string& text, size_t limit) {
    auto rows = Rows(c, "SELECT prjchildnumber FROM projects WHERE id IN (SELECT pid FROM stemplates WHERE sid = ?)",
                     {templateId}, 1);
    if (!rows) return;
    text = rows->empty() ? std::string() : win::gbkTruncate(Text((*rows)[0][0]), limit);
}

std::string FlattenBracketList(const std::string& value) {
    if (value.empty() || value[0] != '[' || value.find("],") == std::string::npos) return value;
    const std::string v = value.substr(0, 1024);
    std::string out;
    for (size_t i = 1; i < v.size(); ++i) {
        if (v[i] != ']') {
            out += v[i];
            continue;
        }
        out += ' ';
        if (i + 2 < v.size() && v[i + 1] == ',' && v[i + 2] == '[') i += 2;
    }
    return out;
}

int FillProjectFrame(Conn& c, int projectId, int specialty, int userId, ProjectFrame& frame) {
    frame.attrs.clear();
    int numberAttr = 0;
    std::string symbol;
    ReadDrawingNumberAttrAndSymbol(c, specialty, numberAttr, symbol);
    std::vector<TemplateAttributeRow> rows;
    if (!ReadProjectTemplateRows(c, projectId, rows)) return 0;
    const bool childNumbers = !rows.empty() && hasPrjChildNumber(c) == 1;
    int previous = 0;
    for (const auto& row : rows) {
        std::string value = row.templateValue;
        if (row.attributeId == numberAttr && childNumbers) {
            std::string child;
            ReadTemplateChildNumber(c, row.templateId, child, kTextLimit);
            value = child + symbol;
        }
        if (!frame.named || row.templateId != previous) {
            std::string label = win::gbkTruncate(row.templateName, kTextLimit);
            ApplyShowPrjNumber(c, row.templateId, label, kTextLimit);
            frame.named = true;
            frame.sid = row.templateId;
            frame.shownName = label;
            previous = row.templateId;
        }
        std::vector<std::string> choices;
        if (ReadSpecialtyAttrNames(c, row.attributeName, specialty, true, choices) < 0) return 0;
        if (!choices.empty()) value = choices.front();

        // A stage that names this attribute fills it with its people.
        auto stage = Rows(c,
                          "SELECT w.name, a.required FROM wstage w JOIN attributes a ON a.id = w.attrid "
                          "WHERE a.name = ? AND a.id > 1 AND w.id >= 1 ORDER BY a.id, w.id",
                          {row.attributeName}, 2);
        if (!stage) return 0;
        if (!stage->empty()) {
            const int code = IntOf((*stage)[0][1]);
            if (code == 5 || code == 12) {
                auto me = Rows(c, "SELECT firstname FROM users WHERE userid = ?", {userId}, 1);
                if (!me) return 0;
                if (!me->empty()) value = Text((*me)[0][0]);
            } else {
                auto people = Rows(c,
                                   "SELECT u.firstname FROM users u JOIN assign s ON s.userid = u.userid "
                                   "JOIN wstage w ON w.id = s.wid WHERE s.pid = ? AND w.name = ? AND s.specialty = ?",
                                   {projectId, Text((*stage)[0][0]), specialty}, 1);
                if (!people) return 0;
                if (!people->empty()) {
                    value.clear();
                    for (const auto& p : *people) value += Text(p[0]) + " ";
                }
            }
        }
        value = FlattenBracketList(value);
        if (value.empty()) value = row.attributeDefault;
        frame.attrs.push_back({row.attributeId, row.handle, row.required, row.attributeName, value});
    }
    return 1;
}

}  // namespace dbops

namespace dbops {

int ReadInstituteNames(Conn& c, int projectId, std::string& names) {
    const auto rows =
        projectId > 0
            ? stmt::Rows(c,
                         "SELECT companyname FROM companyname WHERE stampid IN "
                         "(SELECT sfid FROM stemplates WHERE pid = ?) ORDER BY id",
                         {projectId}, 1)
            : stmt::Rows(c, "SELECT companyname FROM companyname ORDER BY id", {}, 1);
    if (rows && !rows->empty()) {
        for (size_t i = 0; i < rows->size(); ++i) {
            names += stmt::Text((*rows)[i][0]);
            names = TrimWhiteSpace(names);
            if (i + 1 < rows->size()) names += ";";
        }
        return 2;
    }
    const int found = stmt::AnyRow(c, "SELECT zusys_value FROM setupdesk WHERE zusys_name = ?", {"CompanyName"});
    if (found < 0) return -1;
    std::string value;
    if (found == 1 && ReadSetupdeskValue(c, "CompanyName", value)) names = TrimWhiteSpace(value);
    return 1;
}

}  // namespace dbops
