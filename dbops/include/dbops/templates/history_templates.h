#pragma once
// Title-block templates of old drawings (OLDSTAMP with one OLDSTATTRIBUTES
// row per attribute): the paper size, the frame's reference corner and size
// and the scale, and for each attribute the box of its name and of its value,
// all in template units (millimetres of the standard sheet).
//
// Every writer runs in one transaction on the connection it is given, joining
// the caller's when one is open; a failure leaves nothing of the call behind.
// Ids come from the allocator inside that transaction.
#include <array>
#include <utility>
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// How a template is saved: 0 new (insert), 1 changed with its attribute rows
// changed in place, 2 changed with its attribute rows written anew.
enum HistorySaveMode { kHistoryNew = 0, kHistoryChange = 1, kHistoryRewrite = 2 };

struct HistoryTemplate {
    int id = 0;
    std::string name;
    std::string remarks;
    int size = 0;  // 0 .. 4 for A0 .. A4
    std::string createDate;  // as stored ("yyyy-mm-dd" for the templates saved here)
    double xorigin = 0, yorigin = 0, xdist = 0, ydist = 0, scale = 0;
    int framePline = 0;
    int attrNameExploded = 0;
    int minAttrNumber = 0;
};

// x1, y1, x2, y2: two opposite corners; all four 0 when not picked.
using HistoryBox = std::array<double, 4>;

struct HistoryTemplateAttr {
    int aid = 0;  // Attributes.id
    std::string name;
    HistoryBox nameBox{};
    HistoryBox valueBox{};
    int projKey = 0;
    int stampKey = 0;
};

// Mode 0: a new id (written to t.id) and the row with CREATE_DATE the
// server's date ("yyyy-mm-dd"); modes 1 and 2: the row of t.id updated, its
// name and creation date kept. The numbers are written with six decimals.
// false for any other mode, a failed statement or an update that finds no row.
bool SaveHistoryTemplate(Conn& c, int mode, HistoryTemplate& t);
// Modes 0 and 2: a new row for the attribute; mode 1: the boxes and keys of
// the row of (attribute, template) updated (false when there is none).
bool SaveHistoryTemplateAttrs(Conn& c, int mode, int templateId, const HistoryTemplateAttr& a);
// The template row, then in mode 2 the removal of its attribute rows, then
// every attribute row in order: all of it or nothing.
bool SaveHistoryTemplateWhole(Conn& c, int mode, HistoryTemplate& t, const std::vector<HistoryTemplateAttr>& attrs);
// The template row and its attribute rows together; false (nothing deleted)
// when a statement fails. A template already gone counts as deleted.
bool DeleteHistoryTemplate(Conn& c, int templateId);
bool DeleteHistoryTemplateAttrs(Conn& c, int templateId);

// The template whose id the text gives (bound): true also when none matched
// (t untouched then, found false); false on failure.
bool GetHistoryTemplate(Conn& c, const std::string& templateId, HistoryTemplate& t, bool* found = nullptr);
// Its attribute rows in AID order, appended; true also for none.
bool GetHistoryTemplateAttrs(Conn& c, const std::string& templateId, std::vector<HistoryTemplateAttr>& attrs);
// "x1=%f,y1=%f,x2=%f,y2=%f" of a box.
std::string HistoryBoxText(const HistoryBox& b);

// Every template as (id, name, size, creation date, remarks) texts, by id.
bool ListHistoryTemplates(Conn& c, std::vector<std::vector<std::string>>& rows);

// A text attribute of that name (its default value the name, type 3, role 0,
// Length 100) with its DrAttributes column of 200 characters, in one
// transaction; the id from the allocator, or -1 with nothing kept.
int InsertTextAttribute(Conn& c, const std::string& name);
// The first attribute of that name: true with id set, true with id untouched
// when none has it, false on failure.
bool GetAttributeIdByName(Conn& c, int& id, const std::string& name);
// The attribute's role code; -1 without the attribute or on failure.
int GetRequiredIDbyAttID(Conn& c, int attributeId);

// --- drawings archived under a template -------------------------------------

// The archived drawing of the project and template whose title-block key
// columns hold the given values (attribute id, value), the lowest version
// first: 1 with fid and version set, 0 none (also without keys), -1 on
// failure or for a key whose column DrAttributes does not have.
int FindUnframedDrawing(Conn& c, int projectId, int templateId, const std::vector<std::pair<int, std::string>>& keys,
                        int& fid, int& version);
// The version a new version of the drawing gets: its LastVersion + 1, or
// without a DrFiles row one more than its newest version row; -1 on failure.
int NextUnframedVersion(Conn& c, int fid);

}  // namespace dbops
