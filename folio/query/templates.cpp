/*
 * Passes template and attribute requests on to dbops, giving each a connection of its own and
 * turning status codes into true or false. Attribute ids change from unsigned to int on the way,
 * and the sign tells a title-block attribute (negative) from a catalogue one. Such a negative id
 * is what GetFidAttStr later takes to find the drawing's value.
 */
#include "query/templates.h"

#include "dbops/drawings/attributes.h"
#include "dbops/drawings/rows.h"
#include "dbops/sql/conn.h"
#include "dbops/text/trims.h"
#include "query/query_pattern.h"

namespace folio {

bool getListAtts(std::vector<int>& ids, std::vector<std::string>& names, std::vector<int>& dwgRcds) {
    auto c = dbops::Conn::PerCall();
    std::vector<unsigned> gotIds, gotRcds;
    if (!dbops::getListAtts(c, gotIds, names, gotRcds)) return false;
    // Converted only after the reader succeeded, so ids and dwgRcds stay as they were on failure;
    // names is handed to the reader directly.
    for (unsigned v : gotIds) ids.push_back(static_cast<int>(v));
    for (unsigned v : gotRcds) dwgRcds.push_back(static_cast<int>(v));
    return true;
}

bool getListAttsFromAttributeTab(std::vector<int>& ids, std::vector<std::string>& labels) {
    auto c = dbops::Conn::PerCall();
    std::vector<unsigned> got;
    if (!dbops::getListAttsFromAttributeTab(c, got, labels)) return false;
    // The reader hands minus the id as its two's complement.
    for (unsigned v : got) ids.push_back(static_cast<int>(v));
    return true;
}

bool writeDrawParamToDB(int& id, const std::vector<DwgListDrawItem>& items, const std::string& name, int pageNum,
                        int recordNum, double recordHeight, const std::string& remark) {
    auto c = dbops::Conn::PerCall();
    // Only the status 1 counts as success; every other code becomes false.
    return dbops::writeDrawParamToDB(c, id, items, name, pageNum, recordNum, recordHeight, remark) == 1;
}

bool deleteDrawParamFromDB(int id) {
    auto c = dbops::Conn::PerCall();
    return dbops::deleteDrawParamFromDB(c, id) == 1;
}

bool getAllStampList(std::vector<DwgListTemplateRow>& rows) {
    auto c = dbops::Conn::PerCall();
    return dbops::getAllStampList(c, rows) == 1;
}

bool getOneStampList(std::vector<unsigned>& itemIds, int id, int& recordNum, double& recordHeight, int& pageNum,
                     std::vector<DwgListDrawItem>& items) {
    auto c = dbops::Conn::PerCall();
    return dbops::getOneStampRows(c, itemIds, id, recordNum, recordHeight, pageNum, items) == 1;
}

bool ModifyDwgListStamp(const std::string& name, double recordHeight, int recordNum, const std::string& remark,
                        int id) {
    auto c = dbops::Conn::PerCall();
    return dbops::ModifyDwgListStamp(c, name, recordHeight, recordNum, remark, id) == 1;
}

void GetFidAttStr(int fid, int attributeRef, std::string& value) {
    auto c = dbops::Conn::PerCall();
    std::string read;
    // The minus undoes the sign of the reference: -5 asks for the column of attribute 5. Reading
    // into a local keeps value untouched when there is no row.
    if (c.ok() && dbops::ReadDrawingAttribute(c, fid, dbops::AttributeColumn(-attributeRef), read, false) == 1)
        value = dbops::TrimWhiteSpace(read);
}

bool ReadTemplateDrawing(int id, const std::string& path) {
    auto c = dbops::Conn::PerCall();
    // The connection is tested first because c.db() is used for the BLOB transfer.
    return c.ok() && ReadBlobToFile(c.db(), "DwgListStamp", "id", "fblob", id, path);
}

bool WriteTemplateDrawing(int id, const std::string& path) {
    auto c = dbops::Conn::PerCall();
    return c.ok() && WriteFileToBlob(c.db(), "DwgListStamp", "ID", "fblob", id, path);
}

}  // namespace folio
