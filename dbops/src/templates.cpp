#include "dbops/templates.h"

#include "dataaccess/variant_text.h"
#include "dbops/base.h"

namespace dbops {

namespace {

bool appendTemplates(Conn& c, std::vector<StampTemplateItem>& items, const char* sql) {
    auto rows = stmt::Rows(c, sql, {}, 5);
    if (!rows) return false;
    for (const auto& r : *rows)
        items.push_back({stmt::IntOf(r[0]), dataaccess::VariantToText(r[1]), stmt::IntOf(r[2]),
                         stmt::IntOf(r[4]), stmt::IntOf(r[3])});
    return true;
}

}  // namespace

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

bool getStampName(Conn& c, int projectId, std::string& name) {
    auto rows = stmt::Rows(c,
                           "SELECT sname FROM stemplates WHERE tag = 0 AND sfid IN "
                           "(SELECT sfid FROM stemplates WHERE pid = ?)",
                           {projectId}, 1);
    if (!rows) return false;
    std::string found;
    if (!rows->empty()) {
        found = dataaccess::VariantToText((*rows)[0][0]);
        TrimLeadingBlanks(found);
    }
    name = found;
    return true;
}

int GetPrjSfid(Conn& c, int projectId) {
    auto parent = stmt::Rows(c, "SELECT pcode FROM project_levels WHERE ccode = ?", {projectId}, 1);
    if (!parent || parent->empty()) return -1;
    const int pcode = stmt::IntOf((*parent)[0][0]);
    if (pcode == 0) return -1;
    auto copy = stmt::Rows(c, "SELECT sfid FROM stemplates WHERE pid = ? AND tag = 1", {pcode}, 1);
    if (!copy || copy->empty()) return -1;
    return stmt::IntOf((*copy)[0][0]);
}

}  // namespace dbops
