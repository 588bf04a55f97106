#pragma once
// The catalogue templates as the module reads and writes them: the
// attributes a template text can show, a template's rows, the list of
// templates, the template drawing in its BLOB, and a drawing's title-block
// value for one catalogue cell. Each call opens a connection of its own.
#include <string>
#include <vector>

#include "dbops/templates/drawing_lists.h"

namespace folio {

// One template item; perRow is set when it is read (a record attribute or a
// title-block attribute).
using DwgListDrawItem = dbops::DwgListObject;
using DwgListTemplateRow = dbops::DwgListTemplateRow;

// The catalogue attributes by id (id, name, DwgRcd), appended.
bool getListAtts(std::vector<int>& ids, std::vector<std::string>& names, std::vector<int>& dwgRcds);
// The title-block attributes as minus their id with "图框属性：<name>", appended.
bool getListAttsFromAttributeTab(std::vector<int>& ids, std::vector<std::string>& labels);
// A new template with its items in one transaction; id receives the new id.
bool writeDrawParamToDB(int& id, const std::vector<DwgListDrawItem>& items, const std::string& name, int pageNum,
                        int recordNum, double recordHeight, const std::string& remark);
// The template and its items, together or not at all; true also for no rows.
bool deleteDrawParamFromDB(int id);
// Every template by id, appended.
bool getAllStampList(std::vector<DwgListTemplateRow>& rows);
// The template's numbers (unchanged without a row) and its items by id,
// appended; true also for a template that does not exist.
bool getOneStampList(std::vector<unsigned>& itemIds, int id, int& recordNum, double& recordHeight, int& pageNum,
                     std::vector<DwgListDrawItem>& items);
// Name, row height (two decimals), rows per page and remark of the template.
bool ModifyDwgListStamp(const std::string& name, double recordHeight, int recordNum, const std::string& remark,
                        int id);
// The title-block value of the drawing for a reference of minus the
// attribute's id, trimmed; value untouched without a row or on failure.
void GetFidAttStr(int fid, int attributeRef, std::string& value);
// The template drawing from its BLOB into path (replaced) / from path into
// the BLOB; false when the row, the value or the file fails.
bool ReadTemplateDrawing(int id, const std::string& path);
bool WriteTemplateDrawing(int id, const std::string& path);

}  // namespace folio
