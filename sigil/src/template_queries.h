#pragma once
// The module's questions about title-block templates and their attributes.
// Each opens its own connection unless it is handed one (which it leaves
// open); none shows a message.
#include <string>
#include <vector>

#include "dataaccess/ado_wrapper.h"
#include "template_list.h"

namespace sigil {

// The templates of the projects of the set (0 the user's open projects, 1
// all the user's projects, each with its ancestors; any other value the whole
// tree) that have one of their own, one entry per such project in set order.
// count is the number of entries; none without a database or templates.
std::vector<StampTemplateEntry> LoadTemplateList(int& count, int projectSet, int userId);

// Every attribute name, in id order, appended as an attribute without id,
// value, grab list or code. 0, -1.
int LoadAttributeNameList(StampTemplateEntry& list);
// The id of the attribute of that name; -1 none or failure.
int LookupAttributeId(dataaccess::CAdoDatabase& db, const std::string& name);
// Only for code 1: the name of the first attribute of the code. false when
// the name was copied, true otherwise.
bool GetRequiredAttrName(int code, std::string& name);
// Required of the attribute; 0 when it is not found or on failure.
int GetAttributeRequired(int attributeId);
// The number of attributes of the code, the first one's id in id; -1 no database.
int GetAttributeIdByRequired(int code, int* id);
// The attribute's id (-1 none or failure), its Required in required.
int GetAttributeIdAndRequired(const std::string& name, int* required);
// The lowest id of the designer attributes (Required 5) minus one; index
// untouched without one.
void GetDesignerAttrIndex(int* index);
// The id of the drawing-number attribute (Required 7) and the speciality's
// symbol; each untouched without a row.
void ReadDrawingNumberAttrAndSymbol(int specialty, int* attributeId, std::string& symbol);
// The value texts of the attribute for the speciality (or every speciality),
// appended; true when there was one.
bool ReadSpecialtyAttrValues(int specialty, const std::string& attributeName, std::vector<std::string>& values);
// The first such value marked as the default; true when found.
bool ReadSpecialtyAttrDefault(int specialty, const std::string& attributeName, std::string& value);
// The earlier values of an attribute: for code 1 the project names, otherwise
// the distinct values of the attribute's DrAttributes column (the attribute
// at attributeIndex of the entry at templateIndex), empty ones left out. The
// list is replaced once the statement runs; true.
bool ReadAttributeValueList(int attributeIndex, int templateIndex, const std::vector<StampTemplateEntry>& list,
                            std::vector<std::string>& values, int required);
// The same with the column of the index plus one, empty values kept.
bool ReadAttributeValueListByIndex(int attributeIndex, int unused1, int unused2, std::vector<std::string>& values,
                                   int required);
int GetTemplateIdByName(const std::string& name);
// pid of the template (0 when empty); -1 without a row or on failure.
int GetTemplateProjectId(int templateId);
// The user is assigned to the template's project at the design stage.
bool IsTemplateProjectDesigner(int userId, int templateId);

// Margins and border line widths of a frame, millimetres at 1:100.
struct TemplateMargins {
    int left = 0, right = 0, top = 0, bottom = 0;
    int inside = 0, outside = 0;
};
// The margins of the template's set for the paper of the paper code (code /
// 10); 2500, 1000, 1000, 1000, 100, 0 without a row; false on failure with
// margins untouched.
bool ReadTemplateMargins(TemplateMargins& margins, int templateId, signed char paperCode);
// stPosition of the same row; -1 without a row or on failure.
int ReadTemplatePosition(int templateId, signed char paperCode);

}  // namespace sigil
