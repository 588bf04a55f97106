#pragma once
// Drawing-list templates (DwgListStamp with their objects in DwgListDrawData),
// the catalogue attributes offered to their objects, and the contents a
// drawing list is drawn from: the sorted drawing lines of a project and
// speciality, the stage names of its title block and the small project and
// speciality lookups of the catalogue dialogs.
//
// List readers append to what they are given and leave what they appended
// when a statement fails. Texts are cut on a character boundary to the widths
// the catalogue modules have always read them into.
#include <map>
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// One template object: the entity class and the module's text are stored and
// returned unchanged; perRow is set by the reader (a record attribute, DwgRcd
// 1, or a title-block attribute, a negative value id).
struct DwgListObject {
    std::string objType;
    std::string objData;
    int objValueId = 0;
    bool perRow = false;
};

struct DwgListTemplateRow {
    int id = 0;
    std::string name;
    std::string remark;
    int recordNum = 0;
    double recordHeight = 0;
};

// The id of the first template the server gives; 0 without one or on failure.
int getDefaultStampId(Conn& c);
// The number of templates; -1 on failure.
int GetDwgListAtt(Conn& c);
// Every template by id, appended. 1 / 0 on failure.
int getAllStampList(Conn& c, std::vector<DwgListTemplateRow>& rows);
// The template's numbers (left as they are without a row) and its objects by
// id, appended with their ids; its drawing written to
// "<temp>zListStamp<fileNumber>.dxf". 1 / 0 when a statement or the file
// fails (a missing template fails at the file).
int getOneStampList(Conn& c, std::vector<unsigned>& objectIds, int stampId, int& recordNum,
                    double& recordHeight, int& pageNum, std::vector<DwgListObject>& objects,
                    int fileNumber);
// The same numbers and objects without the drawing: 1 also for a template
// that does not exist (nothing appended), 0 when a statement fails.
int getOneStampRows(Conn& c, std::vector<unsigned>& objectIds, int stampId, int& recordNum,
                    double& recordHeight, int& pageNum, std::vector<DwgListObject>& objects);
// A new template with its objects, all in one transaction; stampId receives
// the new id as soon as it is taken. The height is stored to two decimals.
// 1 / 0 (nothing stored).
int writeDrawParamToDB(Conn& c, int& stampId, const std::vector<DwgListObject>& objects,
                       const std::string& name, int pageNum, int recordNum, double recordHeight,
                       const std::string& remark);
// The template's drawing from the file / into the file. 1 / 0.
int writeDWGToDB(Conn& c, int stampId, const std::string& path);
int ReadDwgListFileFromDB(Conn& c, const std::string& path, int stampId);
// Name, height (two decimals), row count and remark; 1 whenever it ran.
int ModifyDwgListStamp(Conn& c, const std::string& name, double recordHeight, int recordNum,
                       const std::string& remark, int stampId);
// The template and its objects in one transaction; 1 also for no rows, 0.
int deleteDrawParamFromDB(Conn& c, int stampId);
// The catalogue attributes (id, name, DwgRcd) by id, appended. 1 / 0.
int getListAtts(Conn& c, std::vector<unsigned>& ids, std::vector<std::string>& names,
                std::vector<unsigned>& dwgRcds);
// The title-block attributes as negated ids (two's complement) with the label
// "图框属性：<name>", appended. 1 / 0.
int getListAttsFromAttributeTab(Conn& c, std::vector<unsigned>& ids, std::vector<std::string>& labels);

// ---- contents

struct NameId {
    std::string name;
    unsigned id = 0;
};

// How drawing number e compares with n (<0, 0, >0) in the drawing-list order,
// a total order: leading digits by value when both begin with one (12A equals
// 12); else the first differing byte decides, a digit before any other byte
// and other bytes as signed values (Chinese before ASCII); a number that
// begins a longer one comes first.
int CompareDrawingNumbers(const std::string& e, const std::string& n);
// The drawing number of a line: between its third "@" and the next "&".
std::string DrawingNumberOfLine(const std::string& line);
// Where a line of number n goes: before the first listed line that compares
// greater, right after the first that compares equal, else at the end.
size_t DrawingLineSlot(const std::vector<std::string>& lines, const std::string& n);

// The drawing lines of the project and speciality, sorted, with their file
// ids; each drawing once. projectNumber gets the project's number when
// nothing was listed, else the empty text. 1 / 0.
int getDwgList(Conn& c, int projectId, int specialityId, std::vector<std::string>& lines,
               std::string& projectNumber, bool withEdition, std::vector<unsigned>& fids);
// The first names of a stage's people joined by ",", for stages 1, 5, 3 and
// 4, the organizer, then stage 2; every output is assigned. 1 / 0.
int GetNeedName(Conn& c, int projectId, int specialityId, std::string& stage1, std::string& stage5,
                std::string& stage3, std::string& stage4, std::string& organizer, std::string& stage2);
// The user's projects: unfinished ones and the others, appended. 1 / 0.
int getUserPrj(Conn& c, int userId, std::vector<NameId>& openProjects, std::vector<NameId>& otherProjects);
// 1 found (name set), 0 no such project, -1 on failure.
int GetPrjName(Conn& c, int projectId, std::string& name);
// GetPrjName of every project of the list in one statement: names by id (a
// project without a row has none). 1; -1 on failure.
int ReadProjectNames(Conn& c, const std::vector<unsigned>& projectIds, std::map<int, std::string>& names);
// The project's specialities (an unknown one with the empty name), appended. 1 / 0.
int GetSpecialName(Conn& c, int projectId, std::vector<NameId>& specialities);
// 1 when the user is assigned to the project, else 0.
int hasShowPrj(Conn& c, int userId, int projectId);
// Area (up + down) and fee (in ten thousands) as trimmed number texts. 1 / 0.
int getPrjAreaAndValues(Conn& c, int projectId, std::string& area, std::string& fee);
// The project's client, trimmed (left as it is without a row). 1 / 0.
int getCustomerName(Conn& c, int projectId, std::string& client);
// The same unit for the catalogue's frames: at most 127 bytes, "" without a
// row. 1 / 0 (unit untouched).
int getBuilderUnit(Conn& c, int projectId, std::string& unit);

}  // namespace dbops
