#include "dbops/templates/history_templates.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "dataaccess/variant_text.h"
#include "dbops/drawings/attributes.h"
#include "dbops/drawings/rows.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/server_clock.h"
#include "dbops/sql/statements.h"

namespace dbops {

namespace {

// Coordinates travel with six decimals, as "%f" gives them.
double sixDecimals(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    return std::strtod(text, nullptr);
}

bool validMode(int mode) { return mode == kHistoryNew || mode == kHistoryChange || mode == kHistoryRewrite; }

bool saveTemplateRow(Conn& c, int mode, HistoryTemplate& t) {
    const adodb::Params values = {t.size, sixDecimals(t.xorigin), sixDecimals(t.yorigin), sixDecimals(t.xdist),
                                  sixDecimals(t.ydist), t.remarks, sixDecimals(t.scale), t.framePline,
                                  t.attrNameExploded != 0 ? 1 : 0, t.minAttrNumber};
    if (mode == kHistoryNew) {
        const int id = AllocateId(c, "oldstamp", "id");
        if (id < 1) return false;
        const std::string date = GetServerDateText(c);
        if (date.empty()) return false;
        adodb::Params params = {id, t.name, date};
        params.insert(params.end(), values.begin(), values.end());
        if (!stmt::Run(c,
                       "INSERT INTO oldstamp (id, name, create_date, stamp_size, xorigin, yorigin, xdist, ydist, "
                       "remarks, scale, frame_is_pline, attrname_is_exploded, min_attr_number) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       params))
            return false;
        t.id = id;
        t.createDate = date;
        return true;
    }
    if (stmt::AnyRow(c, "SELECT id FROM oldstamp WHERE id = ?", {t.id}) != 1) return false;
    adodb::Params params = values;
    params.emplace_back(t.id);
    return stmt::Run(c,
                     "UPDATE oldstamp SET stamp_size = ?, xorigin = ?, yorigin = ?, xdist = ?, ydist = ?, "
                     "remarks = ?, scale = ?, frame_is_pline = ?, attrname_is_exploded = ?, min_attr_number = ? "
                     "WHERE id = ?",
                     params);
}

bool saveAttrRow(Conn& c, int mode, int templateId, const HistoryTemplateAttr& a) {
    adodb::Params boxes;
    for (double v : a.nameBox) boxes.emplace_back(sixDecimals(v));
    for (double v : a.valueBox) boxes.emplace_back(sixDecimals(v));
    boxes.emplace_back(a.projKey);
    boxes.emplace_back(a.stampKey);
    if (mode == kHistoryChange) {
        if (stmt::AnyRow(c, "SELECT id FROM oldstattributes WHERE aid = ? AND oid = ?", {a.aid, templateId}) != 1)
            return false;
        boxes.emplace_back(a.aid);
        boxes.emplace_back(templateId);
        return stmt::Run(c,
                         "UPDATE oldstattributes SET attri_name_x1 = ?, attri_name_y1 = ?, attri_name_x2 = ?, "
                         "attri_name_y2 = ?, attri_value_x1 = ?, attri_value_y1 = ?, attri_value_x2 = ?, "
                         "attri_value_y2 = ?, is_proj_key = ?, is_stamp_key = ? WHERE aid = ? AND oid = ?",
                         boxes);
    }
    const int id = AllocateId(c, "oldstattributes", "id");
    if (id < 1) return false;
    adodb::Params params = {id, templateId, a.aid, a.name};
    params.insert(params.end(), boxes.begin(), boxes.end());
    return stmt::Run(c,
                     "INSERT INTO oldstattributes (id, oid, aid, attri_name, attri_name_x1, attri_name_y1, "
                     "attri_name_x2, attri_name_y2, attri_value_x1, attri_value_y1, attri_value_x2, attri_value_y2, "
                     "is_proj_key, is_stamp_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     params);
}

}  // namespace

bool SaveHistoryTemplate(Conn& c, int mode, HistoryTemplate& t) {
    if (!c.ok() || !validMode(mode)) return false;
    HistoryTemplate work = t;
    stmt::Transaction tx(c);
    if (!tx.begun() || !saveTemplateRow(c, mode, work) || !tx.commit()) return false;
    t = work;
    return true;
}

bool SaveHistoryTemplateAttrs(Conn& c, int mode, int templateId, const HistoryTemplateAttr& a) {
    if (!c.ok() || !validMode(mode)) return false;
    stmt::Transaction tx(c);
    return tx.begun() && saveAttrRow(c, mode, templateId, a) && tx.commit();
}

bool SaveHistoryTemplateWhole(Conn& c, int mode, HistoryTemplate& t, const std::vector<HistoryTemplateAttr>& attrs) {
    if (!c.ok() || !validMode(mode)) return false;
    HistoryTemplate work = t;
    stmt::Transaction tx(c);
    if (!tx.begun() || !saveTemplateRow(c, mode, work)) return false;
    if (mode == kHistoryRewrite && !stmt::Run(c, "DELETE FROM oldstattributes WHERE oid = ?", {work.id})) return false;
    for (const auto& a : attrs)
        if (!saveAttrRow(c, mode, work.id, a)) return false;
    if (!tx.commit()) return false;
    t = work;
    return true;
}

bool DeleteHistoryTemplate(Conn& c, int templateId) {
    if (!c.ok()) return false;
    stmt::Transaction tx(c);
    if (!tx.begun()) return false;
    return stmt::Run(c, "DELETE FROM oldstamp WHERE id = ?", {templateId}) &&
           stmt::Run(c, "DELETE FROM oldstattributes WHERE oid = ?", {templateId}) && tx.commit();
}

bool DeleteHistoryTemplateAttrs(Conn& c, int templateId) {
    if (!c.ok()) return false;
    stmt::Transaction tx(c);
    return tx.begun() && stmt::Run(c, "DELETE FROM oldstattributes WHERE oid = ?", {templateId}) && tx.commit();
}

bool GetHistoryTemplate(Conn& c, const std::string& templateId, HistoryTemplate& t, bool* found) {
    if (found) *found = false;
    if (!c.ok()) return false;
    const auto rows = stmt::Rows(c,
                                 "SELECT xorigin, yorigin, xdist, ydist, remarks, scale, frame_is_pline, "
                                 "attrname_is_exploded, min_attr_number, id, name, stamp_size, create_date "
                                 "FROM oldstamp WHERE id = ?",
                                 {templateId}, 13);
    if (!rows) return false;
    if (rows->empty()) return true;
    const auto& r = (*rows)[0];
    t.xorigin = stmt::RealOf(r[0]);
    t.yorigin = stmt::RealOf(r[1]);
    t.xdist = stmt::RealOf(r[2]);
    t.ydist = stmt::RealOf(r[3]);
    t.remarks = stmt::StoredText(r[4]);  // taken whole
    t.scale = stmt::RealOf(r[5]);
    t.framePline = stmt::IntOf(r[6]);
    t.attrNameExploded = stmt::IntOf(r[7]);
    t.minAttrNumber = stmt::IntOf(r[8]);
    t.id = stmt::IntOf(r[9]);
    t.name = stmt::Text(r[10]);
    t.size = stmt::IntOf(r[11]);
    t.createDate = stmt::Text(r[12]);
    if (found) *found = true;
    return true;
}

bool GetHistoryTemplateAttrs(Conn& c, const std::string& templateId, std::vector<HistoryTemplateAttr>& attrs) {
    if (!c.ok()) return false;
    const auto rows = stmt::Rows(c,
                                 "SELECT aid, attri_name, attri_name_x1, attri_name_y1, attri_name_x2, attri_name_y2, "
                                 "attri_value_x1, attri_value_y1, attri_value_x2, attri_value_y2, is_proj_key, "
                                 "is_stamp_key FROM oldstattributes WHERE oid = ? ORDER BY aid, id",
                                 {templateId}, 12);
    if (!rows) return false;
    for (const auto& r : *rows) {
        HistoryTemplateAttr a;
        a.aid = stmt::IntOf(r[0]);
        a.name = stmt::Text(r[1]);
        for (int i = 0; i < 4; ++i) {
            a.nameBox[i] = stmt::RealOf(r[2 + i]);
            a.valueBox[i] = stmt::RealOf(r[6 + i]);
        }
        a.projKey = stmt::IntOf(r[10]);
        a.stampKey = stmt::IntOf(r[11]);
        attrs.push_back(std::move(a));
    }
    return true;
}

std::string HistoryBoxText(const HistoryBox& b) {
    char text[256];
    std::snprintf(text, sizeof text, "x1=%f,y1=%f,x2=%f,y2=%f", b[0], b[1], b[2], b[3]);
    return text;
}

bool ListHistoryTemplates(Conn& c, std::vector<std::vector<std::string>>& out) {
    if (!c.ok()) return false;
    auto rows =
        stmt::TextRows(c, "SELECT id, name, stamp_size, create_date, remarks FROM oldstamp ORDER BY id", {}, 5);
    if (!rows) return false;
    out.insert(out.end(), std::make_move_iterator(rows->begin()), std::make_move_iterator(rows->end()));
    return true;
}

int InsertTextAttribute(Conn& c, const std::string& name) {
    NewAttribute a;
    a.name = name;
    a.defaultValue = name;
    a.type = 3;
    a.required = 0;
    a.length = 100;
    a.columnLength = 200;
    return AddAttribute(c, a);
}

bool GetAttributeIdByName(Conn& c, int& id, const std::string& name) { return FindAttributeByName(c, name, id) >= 0; }

int GetRequiredIDbyAttID(Conn& c, int attributeId) { return ReadAttributeRequired(c, attributeId); }

int FindUnframedDrawing(Conn& c, int projectId, int templateId, const std::vector<std::pair<int, std::string>>& keys,
                        int& fid, int& version) {
    if (keys.empty()) return 0;
    if (!c.ok()) return -1;
    std::vector<int> columns;
    if (!ReadAttributeColumnIds(c, columns)) return -1;
    std::string sql =
        "SELECT a.pid, a.fid, h.version, h.actdate FROM drattributes a JOIN drfilehistory h ON a.fid = h.fid "
        "WHERE a.pid = ? AND h.oid = ?";
    adodb::Params params = {projectId, templateId};
    for (const auto& [id, value] : keys) {
        // A stored attribute id names a column only when the table has it.
        if (std::find(columns.begin(), columns.end(), id) == columns.end()) return -1;
        sql += " AND a." + AttributeColumn(id) + " = ?";
        params.emplace_back(value);
    }
    sql += " ORDER BY h.version, a.fid";
    const auto rows = stmt::Rows(c, sql, params, 4);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    fid = stmt::IntOf((*rows)[0][1]);
    version = stmt::IntOf((*rows)[0][2]);
    return 1;
}

int NextUnframedVersion(Conn& c, int fid) {
    if (!c.ok()) return -1;
    adodb::Variant v;
    const int found = stmt::FirstValue(c, "SELECT lastversion FROM drfiles WHERE fid = ?", {fid}, v);
    if (found < 0) return -1;
    if (found == 1 && !v.IsNull()) return stmt::IntOf(v) + 1;
    if (stmt::FirstValue(c, "SELECT max(version) FROM drfilehistory WHERE fid = ?", {fid}, v) < 0) return -1;
    return v.IsNull() ? 0 : stmt::IntOf(v) + 1;
}

}  // namespace dbops
