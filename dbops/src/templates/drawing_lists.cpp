#include "dbops/templates/drawing_lists.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "dataaccess/ado_wrapper.h"
#include "dbops/drawings/rows.h"
#include "dbops/drawings/store.h"
#include "dbops/settings/workstation.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "dbops/text/numbers.h"
#include "dbops/text/trims.h"
#include "win/gbk.h"

namespace dbops {

using stmt::Rows;
using stmt::Run;

namespace {

// A stored text as it stands (no trim): the modules' object texts are theirs.
std::string rawText(const adodb::Variant& v, size_t maxBytes) { return stmt::StoredText(v, maxBytes); }


double twoDecimals(double v) { return std::round(v * 100.0) / 100.0; }

std::string trimmed(const adodb::Variant& v, size_t maxBytes) {
    return win::gbkTruncate(TrimWhiteSpace(rawText(v, std::string::npos)), maxBytes);
}

}  // namespace

int getDefaultStampId(Conn& c) {
    if (!c.ok()) return 0;
    adodb::Variant v;
    return stmt::FirstValue(c, "SELECT id FROM dwgliststamp", {}, v) == 1 ? stmt::IntOf(v) : 0;
}

int GetDwgListAtt(Conn& c) {
    if (!c.ok()) return -1;
    adodb::Variant v;
    return stmt::FirstValue(c, "SELECT count(id) FROM dwgliststamp", {}, v) == 1 ? stmt::IntOf(v) : -1;
}

int getAllStampList(Conn& c, std::vector<DwgListTemplateRow>& rows) {
    if (!c.ok()) return 0;
    auto found = Rows(c, "SELECT id, recordnum, recordhight, name, remark FROM dwgliststamp ORDER BY id", {}, 5);
    if (!found) return 0;
    for (const auto& r : *found)
        rows.push_back({stmt::IntOf(r[0]), rawText(r[3], 255), rawText(r[4], 255), stmt::IntOf(r[1]), stmt::RealOf(r[2])});
    return 1;
}

int getOneStampRows(Conn& c, std::vector<unsigned>& objectIds, int stampId, int& recordNum,
                    double& recordHeight, int& pageNum, std::vector<DwgListObject>& objects) {
    if (!c.ok()) return 0;
    auto head = Rows(c, "SELECT recordnum, recordhight, pagenum FROM dwgliststamp WHERE id = ?", {stampId}, 3);
    if (!head) return 0;
    if (!head->empty()) {
        recordNum = stmt::IntOf((*head)[0][0]);
        recordHeight = stmt::RealOf((*head)[0][1]);
        pageNum = stmt::IntOf((*head)[0][2]);
    }
    auto objs = Rows(c,
                     "SELECT d.id, d.objtype, d.objdata, d.objvalueid, ISNULL(a.dwgrcd, 0) /*vt:i4*/ "
                     "FROM dwglistdrawdata d LEFT OUTER JOIN dwgliststampatt a ON a.id = d.objvalueid "
                     "WHERE d.stampid = ? ORDER BY d.id",
                     {stampId}, 5);
    if (!objs) return 0;
    for (const auto& r : *objs) {
        const int valueId = stmt::IntOf(r[3]);
        objectIds.push_back(static_cast<unsigned>(stmt::IntOf(r[0])));
        objects.push_back({rawText(r[1], 2047), rawText(r[2], 2047), valueId, stmt::IntOf(r[4]) == 1 || valueId < 0});
    }
    return 1;
}

int getOneStampList(Conn& c, std::vector<unsigned>& objectIds, int stampId, int& recordNum,
                    double& recordHeight, int& pageNum, std::vector<DwgListObject>& objects, int fileNumber) {
    if (!getOneStampRows(c, objectIds, stampId, recordNum, recordHeight, pageNum, objects)) return 0;
    std::string folder;
    if (GetZTempPath(500, folder) == 0) return 0;
    const std::string file = folder + "zListStamp" + std::to_string(fileNumber) + ".dxf";
    return LoadBlobToFile(c.db(), "dwgliststamp", "id", "fblob", stampId, file) ? 1 : 0;
}

int writeDrawParamToDB(Conn& c, int& stampId, const std::vector<DwgListObject>& objects,
                       const std::string& name, int pageNum, int recordNum, double recordHeight,
                       const std::string& remark) {
    if (!c.ok()) return 0;
    stmt::Transaction tx(c);
    if (!tx.begun()) return 0;
    const int id = AllocateId(c, "dwgliststamp", "id");
    if (id < 1) return 0;
    stampId = id;
    Run(c, "DELETE FROM dwgliststamp WHERE id = ?", {id});
    if (!Run(c,
             "INSERT INTO dwgliststamp (id, name, remark, recordnum, recordhight, pagenum) VALUES (?, ?, ?, ?, ?, ?)",
             {id, name, remark, recordNum, twoDecimals(recordHeight), pageNum}))
        return 0;
    if (!objects.empty()) {
        const int base = AllocateId(c, "dwglistdrawdata", "id", false, static_cast<int>(objects.size()));
        if (base < 1) return 0;
        for (size_t i = 0; i < objects.size(); ++i) {
            const int objectId = base + static_cast<int>(i);
            Run(c, "DELETE FROM dwglistdrawdata WHERE id = ?", {objectId});
            const auto& o = objects[i];
            if (!Run(c, "INSERT INTO dwglistdrawdata (id, stampid, objtype, objdata, objvalueid) VALUES (?, ?, ?, ?, ?)",
                     {objectId, id, o.objType, o.objData, o.objValueId}))
                return 0;
        }
    }
    return tx.commit() ? 1 : 0;
}

int writeDWGToDB(Conn& c, int stampId, const std::string& path) {
    if (!c.ok()) return 0;
    BlobSizes sizes;
    return SaveFileToBlob(c.db(), "dwgliststamp", "id", "fblob", stampId, path, sizes) ? 1 : 0;
}

int ReadDwgListFileFromDB(Conn& c, const std::string& path, int stampId) {
    if (!c.ok()) return 0;
    return LoadBlobToFile(c.db(), "dwgliststamp", "id", "fblob", stampId, path) ? 1 : 0;
}

int ModifyDwgListStamp(Conn& c, const std::string& name, double recordHeight, int recordNum,
                       const std::string& remark, int stampId) {
    if (!c.ok()) return 0;
    return Run(c, "UPDATE dwgliststamp SET name = ?, recordhight = ?, recordnum = ?, remark = ? WHERE id = ?",
               {name, twoDecimals(recordHeight), recordNum, remark, stampId})
               ? 1
               : 0;
}

int deleteDrawParamFromDB(Conn& c, int stampId) {
    if (!c.ok()) return 0;
    stmt::Transaction tx(c);
    if (!tx.begun()) return 0;
    if (!Run(c, "DELETE FROM dwgliststamp WHERE id = ?", {stampId}) ||
        !Run(c, "DELETE FROM dwglistdrawdata WHERE stampid = ?", {stampId}))
        return 0;
    return tx.commit() ? 1 : 0;
}

int getListAtts(Conn& c, std::vector<unsigned>& ids, std::vector<std::string>& names, std::vector<unsigned>& dwgRcds) {
    if (!c.ok()) return 0;
    auto rows = Rows(c, "SELECT id, name, dwgrcd FROM dwgliststampatt ORDER BY id", {}, 3);
    if (!rows) return 0;
    for (const auto& r : *rows) {
        ids.push_back(static_cast<unsigned>(stmt::IntOf(r[0])));
        names.push_back(rawText(r[1], 127));
        dwgRcds.push_back(static_cast<unsigned>(stmt::IntOf(r[2])));
    }
    return 1;
}

int getListAttsFromAttributeTab(Conn& c, std::vector<unsigned>& ids, std::vector<std::string>& labels) {
    if (!c.ok()) return 0;
    auto rows = Rows(c, "SELECT id, name FROM attributes ORDER BY id", {}, 2);
    if (!rows) return 0;
    for (const auto& r : *rows) {
        ids.push_back(0u - static_cast<unsigned>(stmt::IntOf(r[0])));
        labels.push_back("图框属性：" + rawText(r[1], 127));
    }
    return 1;
}

// ---- contents

namespace {

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Trimmed, ASCII letters upper-cased, as GBK bytes.
std::string comparable(const std::string& number) {
    std::string s = win::utf8ToGbk(TrimWhiteSpace(number));
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

// The leading digits compared by value, however many there are.
int compareLeadingNumbers(const std::string& a, const std::string& b) {
    auto digits = [](const std::string& s) {
        size_t end = 0;
        while (end < s.size() && isDigit(s[end])) ++end;
        size_t start = 0;
        while (start + 1 < end && s[start] == '0') ++start;
        return s.substr(start, end - start);
    };
    const std::string x = digits(a), y = digits(b);
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

int CompareDrawingNumbers(const std::string& eText, const std::string& nText) {
    const std::string e = comparable(eText), n = comparable(nText);
    if (!e.empty() && !n.empty() && isDigit(e[0]) && isDigit(n[0])) return compareLeadingNumbers(e, n);
    // The first differing byte decides: a digit before any other byte, other
    // bytes as signed values (Chinese before ASCII); a number that is the
    // start of a longer one comes first. One total order, so a catalogue
    // comes out the same whatever order its drawings were checked in.
    const size_t common = std::min(e.size(), n.size());
    for (size_t i = 0; i < common; ++i) {
        if (e[i] == n[i]) continue;
        if (isDigit(e[i]) != isDigit(n[i])) return isDigit(e[i]) ? -1 : 1;
        return static_cast<signed char>(e[i]) < static_cast<signed char>(n[i]) ? -1 : 1;
    }
    return e.size() == n.size() ? 0 : (e.size() < n.size() ? -1 : 1);
}

std::string DrawingNumberOfLine(const std::string& line) {
    size_t at = std::string::npos;
    size_t from = 0;
    for (int k = 0; k < 3; ++k) {
        at = line.find('@', from);
        if (at == std::string::npos) return {};
        from = at + 1;
    }
    const size_t amp = line.find('&', from);
    return line.substr(from, amp == std::string::npos ? std::string::npos : amp - from);
}

size_t DrawingLineSlot(const std::vector<std::string>& lines, const std::string& n) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const int r = CompareDrawingNumbers(DrawingNumberOfLine(lines[i]), n);
        if (r > 0) return i;
        if (r == 0) return i + 1;
    }
    return lines.size();
}

namespace {

// The attribute id of a role code: 1 found, 0 none, -1 failure.
int attributeOfRole(Conn& c, int required, int& id) {
    adodb::Variant v;
    const int r = stmt::FirstValue(c, "SELECT id FROM attributes WHERE required = ?", {required}, v);
    if (r == 1) id = stmt::IntOf(v);
    return r;
}

// An rtrim of a stored text; null gives "".
std::string rtrimmed(const adodb::Variant& v) {
    std::string s = rawText(v, std::string::npos);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The trimmed first name of a user: 1 with name, 0 without a row, -1.
int firstNameOf(Conn& c, int userId, std::string& name) {
    auto rows = Rows(c, "SELECT firstname FROM users WHERE userid = ?", {userId}, 1);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    name = trimmed((*rows)[0][0], 127);
    return 1;
}

}  // namespace

int getDwgList(Conn& c, int projectId, int specialityId, std::vector<std::string>& lines,
               std::string& projectNumber, bool withEdition, std::vector<unsigned>& fids) {
    if (!c.ok()) return 0;
    // Columns of the roles 1, 2, 5, 6, 7, 8 and (asked for) 99; "" when a role
    // has no attribute.
    const int roles[] = {1, 2, 5, 6, 7, 8, 99};
    std::string col[7];
    int designerAttr = 0;
    for (int k = 0; k < 7; ++k) {
        if (k == 6 && !withEdition) break;
        int id = 0;
        const int r = attributeOfRole(c, roles[k], id);
        if (r < 0) return 0;
        if (r == 1) col[k] = AttributeColumn(id);
        if (k == 2) designerAttr = id;
    }
    const std::string &prjName = col[0], &prjNumber = col[1], &designer = col[2], &category = col[3],
                      &number = col[4], &dwgName = col[5], &edition = col[6];

    std::optional<std::vector<stmt::Row>> designers;
    if (!designer.empty()) {
        designers = Rows(c,
                         "SELECT userid FROM assign WHERE pid = ? AND specialty = ? AND wid IN "
                         "(SELECT id FROM wstage WHERE attrid = ?)",
                         {projectId, specialityId, designerAttr}, 1);
    } else {
        designers = std::vector<stmt::Row>{};
    }
    if (!designers) return 0;
    if (designers->empty()) {
        designers = Rows(c,
                         "SELECT userid FROM assign WHERE pid = ? AND specialty = ? AND wid IN "
                         "(SELECT id FROM wstage WHERE name = ? OR name = ?)",
                         {projectId, specialityId, "设计", "设计人"}, 1);
        if (!designers) return 0;
    }

    const bool allColumns =
        !prjName.empty() && !prjNumber.empty() && !category.empty() && !number.empty() && !dwgName.empty();
    for (const auto& d : *designers) {
        std::string first;
        const int r = firstNameOf(c, stmt::IntOf(d[0]), first);
        if (r < 0) return 0;
        if (r == 0) continue;
        if (designer.empty()) return 0;
        if (!allColumns) {
            // A drawing of the designer's cannot be listed without its columns.
            if (stmt::AnyRow(c, "SELECT fid FROM drattributes WHERE pid = ? AND " + designer + " = ?",
                             {projectId, first}) != 0)
                return 0;
            continue;
        }
        // Every drawing of the designer's with its versions in one statement,
        // by fid so that drawings of one number keep one order on every
        // engine; a drawing's first version row is its line.
        const std::string ed = edition.empty() ? std::string("NULL") : "a." + edition;
        auto found = Rows(c,
                          "SELECT p.name, a." + prjNumber + ", a." + prjName + ", a." + category + ", a." + dwgName +
                              ", a." + number + ", h.dwgsize, " + ed +
                              ", a.fid FROM projects p, drattributes a, drfilehistory h, drfiles f "
                              "WHERE p.id = ? AND a.pid = ? AND a." + designer +
                              " = ? AND h.fid = a.fid AND f.fid = a.fid "
                              "AND (f.filestateid <> 4 OR f.filestateid IS NULL) ORDER BY a.fid, h.version",
                          {projectId, projectId, first}, 9);
        if (!found) return 0;
        for (size_t at = 0; at < found->size(); ++at) {
            const auto& r0 = (*found)[at];
            const int fid = stmt::IntOf(r0[8]);
            if (at > 0 && stmt::IntOf((*found)[at - 1][8]) == fid) continue;
            // Each drawing once, however many designer rows lead to it.
            if (std::find(fids.begin(), fids.end(), static_cast<unsigned>(fid)) != fids.end()) continue;
            std::string line = rawText(r0[0], std::string::npos) + "&" + rtrimmed(r0[1]) + "&" + rtrimmed(r0[2]) +
                               "@" + rtrimmed(r0[3]) + "@" + rtrimmed(r0[4]) + "@" + rtrimmed(r0[5]) + "&" +
                               rawText(r0[6], std::string::npos);
            if (!edition.empty()) line += "&" + (r0[7].IsNull() ? std::string("第 1 版") : rtrimmed(r0[7]));
            line = win::gbkTruncate(TrimWhiteSpace(line), 511);
            const size_t slot = DrawingLineSlot(lines, DrawingNumberOfLine(line));
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(slot), line);
            fids.insert(fids.begin() + static_cast<std::ptrdiff_t>(std::min(slot, fids.size())),
                        static_cast<unsigned>(fid));
        }
    }
    if (lines.empty()) {
        auto rows = Rows(c, "SELECT prjnumber FROM projects WHERE id = ?", {projectId}, 1);
        if (!rows) return 0;
        if (!rows->empty()) projectNumber = trimmed((*rows)[0][0], std::string::npos);
    } else {
        projectNumber.clear();
    }
    return 1;
}

namespace {

// The first names of the stage's people joined by ","; false on failure.
bool stageNames(Conn& c, int projectId, int specialityId, int stage, std::string& out) {
    auto rows = Rows(c, "SELECT userid FROM assign WHERE pid = ? AND specialty = ? AND wid = ?",
                     {projectId, specialityId, stage}, 1);
    if (!rows) return false;
    std::string joined;
    for (const auto& r : *rows) {
        std::string name;
        const int found = firstNameOf(c, stmt::IntOf(r[0]), name);
        if (found < 0) return false;
        if (found == 0) continue;
        joined += (joined.empty() ? "" : ",") + name;
    }
    out = joined;
    return true;
}

}  // namespace

int GetNeedName(Conn& c, int projectId, int specialityId, std::string& stage1, std::string& stage5,
                std::string& stage3, std::string& stage4, std::string& organizer, std::string& stage2) {
    if (!c.ok()) return 0;
    if (!stageNames(c, projectId, specialityId, 1, stage1) || !stageNames(c, projectId, specialityId, 5, stage5) ||
        !stageNames(c, projectId, specialityId, 3, stage3) || !stageNames(c, projectId, specialityId, 4, stage4))
        return 0;
    auto rows = Rows(c, "SELECT organizer FROM projects WHERE id = ?", {projectId}, 1);
    if (!rows) return 0;
    std::string name;
    if (!rows->empty() && firstNameOf(c, stmt::IntOf((*rows)[0][0]), name) < 0) return 0;
    organizer = name;
    return stageNames(c, projectId, specialityId, 2, stage2) ? 1 : 0;
}

int getUserPrj(Conn& c, int userId, std::vector<NameId>& openProjects, std::vector<NameId>& otherProjects) {
    if (!c.ok()) return 0;
    auto pids = Rows(c, "SELECT DISTINCT pid FROM assign WHERE userid = ?", {userId}, 1);
    if (!pids) return 0;
    for (const auto& p : *pids) {
        const int pid = stmt::IntOf(p[0]);
        auto rows = Rows(c, "SELECT name, pstatus FROM projects WHERE id = ?", {pid}, 2);
        if (!rows) return 0;
        if (rows->empty()) continue;
        const auto& r = (*rows)[0];
        NameId item{rawText(r[0], 127), static_cast<unsigned>(pid)};
        (r[1].IsNull() || stmt::IntOf(r[1]) == 0 ? openProjects : otherProjects).push_back(item);
    }
    return 1;
}

int GetPrjName(Conn& c, int projectId, std::string& name) {
    if (!c.ok()) return -1;
    auto rows = Rows(c, "SELECT name FROM projects WHERE id = ?", {projectId}, 1);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    name = rawText((*rows)[0][0], 511);
    // The next call opens the shared connection afresh.
    c.db().Close();
    return 1;
}

int ReadProjectNames(Conn& c, const std::vector<unsigned>& projectIds, std::map<int, std::string>& names) {
    if (!c.ok()) return -1;
    names.clear();
    if (projectIds.empty()) return 1;
    auto rows = Rows(c, "SELECT id, name FROM projects WHERE id IN (" + stmt::IdList(projectIds) + ")", {}, 2);
    if (!rows) return -1;
    for (const auto& r : *rows) names.emplace(stmt::IntOf(r[0]), rawText(r[1], 511));
    // The next call opens the shared connection afresh, as after one name.
    c.db().Close();
    return 1;
}

int GetSpecialName(Conn& c, int projectId, std::vector<NameId>& specialities) {
    if (!c.ok()) return 0;
    auto ids = Rows(c, "SELECT DISTINCT specialty FROM assign WHERE pid = ?", {projectId}, 1);
    if (!ids) return 0;
    for (const auto& s : *ids) {
        const int id = stmt::IntOf(s[0]);
        auto rows = Rows(c, "SELECT name FROM specialities WHERE id = ?", {id}, 1);
        if (!rows) return 0;
        specialities.push_back({rows->empty() ? std::string() : rawText((*rows)[0][0], 127), static_cast<unsigned>(id)});
    }
    return 1;
}

int hasShowPrj(Conn& c, int userId, int projectId) {
    if (!c.ok()) return 0;
    return stmt::AnyRow(c, "SELECT userid FROM assign WHERE userid = ? AND pid = ?", {userId, projectId}) == 1 ? 1 : 0;
}

int getPrjAreaAndValues(Conn& c, int projectId, std::string& area, std::string& fee) {
    if (!c.ok()) return 0;
    auto rows = Rows(c, "SELECT uparea, downarea, charge, nocharge FROM projects WHERE id = ?", {projectId}, 4);
    if (!rows) return 0;
    double v[4] = {0, 0, 0, 0};
    if (!rows->empty())
        for (int k = 0; k < 4; ++k) v[k] = stmt::RealOf((*rows)[0][k]);
    area = trimZeroToStr(v[0] + v[1]);
    fee = trimZeroToStr((v[2] + v[3]) * 0.0001);
    return 1;
}

namespace {

// The project's builder unit, trimmed and cut to maxBytes; a missing row
// leaves client as it is or empties it.
int readBuilderUnit(Conn& c, int projectId, std::string& client, size_t maxBytes, bool emptyWithoutRow) {
    if (!c.ok()) return 0;
    auto rows = Rows(c, "SELECT builderunit FROM projects WHERE id = ?", {projectId}, 1);
    if (!rows) return 0;
    if (!rows->empty()) client = trimmed((*rows)[0][0], maxBytes);
    else if (emptyWithoutRow) client.clear();
    return 1;
}

}  // namespace

int getCustomerName(Conn& c, int projectId, std::string& client) {
    return readBuilderUnit(c, projectId, client, 269, false);
}

int getBuilderUnit(Conn& c, int projectId, std::string& unit) {
    return readBuilderUnit(c, projectId, unit, 127, true);
}

}  // namespace dbops
