#pragma once
// Every export of Vaultdb.so with its function-pointer type. The library and
// every caller compile against this header; a caller binds the library with
// dlopen/dlsym from its own folder. Exports take the caller's containers by
// reference (one toolchain, one runtime) and never throw.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "win/datetime.h"

#define VAULTDB_EXPORT extern "C" __attribute__((visibility("default")))

// Declares the export NAME with the function type TYPE and the pointer type NAME_t.
#define VAULTDB_DECLARE(ret, name, params) \
    using name##_t = ret(*) params;        \
    VAULTDB_EXPORT ret name params;

// Library frame, environment and text utilities.

namespace vaultdb {

// A value bound to a "?" marker of a caller's statement text. Plain data, so a
// caller needs nothing of the data layer to pass one.
struct SqlParam {
    enum class Kind : int { Null, Int, Real, Text, Date };
    Kind kind = Kind::Null;
    int32_t i = 0;
    double r = 0;
    std::string text;
    win::DateTime date;

    SqlParam() = default;  // NULL
    SqlParam(int v) : kind(Kind::Int), i(v) {}
    SqlParam(double v) : kind(Kind::Real), r(v) {}
    SqlParam(const char* v) : kind(Kind::Text), text(v ? v : "") {}
    SqlParam(std::string v) : kind(Kind::Text), text(std::move(v)) {}
    SqlParam(const win::DateTime& v) : kind(Kind::Date), date(v) {}
};
using SqlParams = std::vector<SqlParam>;

}  // namespace vaultdb

// Statement text made by the caller, run as it stands; the ...Params forms bind
// the values to its "?" markers. errorText may be null.
VAULTDB_DECLARE(bool, ExecuteSQL, (const std::string& sql, std::string* errorText))
VAULTDB_DECLARE(bool, ExecuteSQLParams,
                (const std::string& sql, const vaultdb::SqlParams& params, std::string* errorText))
VAULTDB_DECLARE(int, ExecSqlFile, (const std::string& path, std::string& errorText))
VAULTDB_DECLARE(bool, GetAFieldValue, (const std::string& sql, std::vector<std::string>& values))
VAULTDB_DECLARE(bool, GetAFieldValueParams,
                (const std::string& sql, const vaultdb::SqlParams& params,
                 std::vector<std::string>& values))
VAULTDB_DECLARE(bool, GetRecordsetValue,
                (int columns, const std::string& sql, std::vector<std::string>& values))
VAULTDB_DECLARE(bool, GetRecordsetValueParams,
                (int columns, const std::string& sql, const vaultdb::SqlParams& params,
                 std::vector<std::string>& values))
VAULTDB_DECLARE(int, GetTableNewId, (const std::string& column, const std::string& table))
VAULTDB_DECLARE(bool, isDatabaseConnect, ())
VAULTDB_DECLARE(int, isdbLinkServer, (int id, std::string& server, bool byProject))

// Settings, paths and the current user.
VAULTDB_DECLARE(bool, ReadSetupdeskValue, (const std::string& name, std::string& value))
VAULTDB_DECLARE(int, ReadSetupdeskIntValue, (const std::string& name))
VAULTDB_DECLARE(bool, GetSerIP, (std::string& ip))
VAULTDB_DECLARE(void, getCompanyName, (std::string& name))
VAULTDB_DECLARE(int, IsDisPlayPaperSty, ())
VAULTDB_DECLARE(int, GetConfigInfo,
                (const std::string& section, const std::string& key,
                 const std::string& defaultValue, std::string& value))
VAULTDB_DECLARE(int, SetConfigInfo,
                (const std::string& section, const std::string& key, const std::string& value))
VAULTDB_DECLARE(int, ReadUID, ())
VAULTDB_DECLARE(int, ReadUIDByFirstName, (const std::string& firstName))
VAULTDB_DECLARE(int, GetNameOfUser, (int userId, std::string& firstName, std::string& loginName))
VAULTDB_DECLARE(int, isAdminUser, (int userId))
VAULTDB_DECLARE(int, IsSysManager, (int userId))
VAULTDB_DECLARE(int, GetBinPath, (std::string& path, unsigned int size))
VAULTDB_DECLARE(int, GetZTempPath, (unsigned int size, std::string& path))
VAULTDB_DECLARE(void, GetHostIP, (std::string& ip))
VAULTDB_DECLARE(int, GetServerTime, (win::DateTime& time))
VAULTDB_DECLARE(int, GetServerTimeStr, (std::string& timeText))

// Text and file utilities. A null text to repSpecChar leaves out untouched.
VAULTDB_DECLARE(int, wildcmp, (const std::string& wild, const std::string& text))
VAULTDB_DECLARE(void, repSpecChar, (const char* text, std::string& out))
VAULTDB_DECLARE(int, trimZeroToStr, (double value, std::string& out))
VAULTDB_DECLARE(void, GetShortName, (const std::string& path, std::string& name))
VAULTDB_DECLARE(int, CopyFile2Local, (const std::string& source, std::string& target))

// Users, settings, login, the logged-in user, project-function users; the
// operation log; the caller's transaction and the department edits.

// Users, settings and login. AddUsers stores the password hashed.
VAULTDB_DECLARE(bool, AddUsers,
                (int userId, const std::string& firstName, const std::string& lastName,
                 const std::string& password, const std::string& loginName,
                 const std::string& email, const std::string& phone1, const std::string& phone2,
                 const std::string& address, int department, int priority,
                 std::vector<unsigned>& specialities))
VAULTDB_DECLARE(bool, WriteSetupdesk, (const std::string& name, const std::string& value))
VAULTDB_DECLARE(bool, WriteSetupdeskLong, (const std::string& name, long value))
VAULTDB_DECLARE(int, checkUserLoginPwd, (const std::string& loginName, const std::string& password))
VAULTDB_DECLARE(int, WriteUID, (int userId))
VAULTDB_DECLARE(bool, IsExistedFile, (const std::string& path))
VAULTDB_DECLARE(bool, updateProjRights, (int projectId, std::vector<int>& userIds, int functionId))

// The operation log. The readers' position is the ID of the last row read
// (may be null).
VAULTDB_DECLARE(bool, WriteSysLog,
                (const std::string& operatorName, const std::string& operation,
                 const std::string& state))
VAULTDB_DECLARE(bool, WriteProjLog,
                (const std::string& projectName, const std::string& operation,
                 const std::string& state))
VAULTDB_DECLARE(bool, ReadLog,
                (std::string& operatorName, std::string& operation, std::string& time,
                 std::string& state, int* position))
VAULTDB_DECLARE(bool, ReadNextLog,
                (std::string& operatorName, std::string& operation, std::string& time,
                 std::string& state, int* position))
VAULTDB_DECLARE(bool, ReadLendLog,
                (std::string& operatorName, std::string& operation, std::string& time,
                 std::string& state, int* position))
VAULTDB_DECLARE(bool, ReadNextLendLog,
                (std::string& operatorName, std::string& operation, std::string& time,
                 std::string& state, int* position))
VAULTDB_DECLARE(bool, ReadProjLog,
                (const std::string& projectName, std::string& operatorName,
                 std::string& operation, std::string& time, std::string& state, int* position))
VAULTDB_DECLARE(bool, ReadNextProjLog,
                (const std::string& projectName, std::string& operatorName,
                 std::string& operation, std::string& time, std::string& state, int* position))
VAULTDB_DECLARE(bool, DeleteSelectedLog, (int* ids, int count))
VAULTDB_DECLARE(void, DeleteZunroLog, (int mode, const std::string& projectName))

// A transaction the caller holds on the library's second connection, opened
// with connectString (null: the database settings) on first use.
VAULTDB_DECLARE(int, StartDBTransaction, (const char* connectString))
VAULTDB_DECLARE(int, ReturnDBTransaction, ())
VAULTDB_DECLARE(int, EndDBTransaction, ())
VAULTDB_DECLARE(int, updateDepName, (int id, int parentId, const std::string& name))
VAULTDB_DECLARE(int, delDepName, (int id))

// Binary contents of one row of any table, from the main catalog or from a
// distributed storage server's catalog (distributed true; the server is read
// only then). Sizes: bytes, 0 when no connection could be made, -1 when the row
// or its content cannot be read.
VAULTDB_DECLARE(long, LoadFileSizeFromDatabase1,
                (const char* table, const char* keyColumn, const char* blobColumn, int key,
                 bool distributed, const char* server))
VAULTDB_DECLARE(long, LoadFileSizeFromDatabase2,
                (const char* table, const char* keyColumn1, const char* keyColumn2,
                 const char* blobColumn, int key1, int key2, bool distributed, const char* server))
VAULTDB_DECLARE(bool, LoadFileFromDatabase1,
                (const char* table, const char* keyColumn, const char* blobColumn, int key,
                 const char* path, bool distributed, const char* server))
VAULTDB_DECLARE(bool, LoadFileFromDatabase2,
                (const char* table, const char* keyColumn1, const char* keyColumn2,
                 const char* blobColumn, int key1, int key2, const char* path, bool distributed,
                 const char* server))

// Projects
// Project tree walks, creation, states, records, deletion and assignments.

// The records the list and record exports fill: plain data of the library's
// own, so a caller needs nothing of the library's sources.
namespace vaultdb {

// A department, a speciality, a user or a project child.
struct IdNameItem {
    int id = 0;
    std::string name;
};

struct ProjectInfo {
    int id = 0;
    std::string name;
    std::string builderunit;
    std::string PrjNumber;
    int PStatus = 0;  // 0 in progress, 1 finished, 2 finished and moved out
    std::string BeginTime;  // "%d年%d月%d日"
    int Manager = 0;
    int organizer = 0;
    int type = 0;
    int basetype = 0;
    int structtype = 0;
    std::string marks;
    std::string prjChildNumber;  // read only when ProjChildNumber is 1
};

// One assignment of a project member.
struct AssignInfo {
    int pid = 0;
    int userid = 0;
    int wid = 0;
    int specialty = 0;
    std::string remark;
};

}  // namespace vaultdb

// Walks of the project tree and the document catalogues. Outputs are appended
// to, except getccodeTree's clause.
VAULTDB_DECLARE(int, getParentProject, (int projectId))
VAULTDB_DECLARE(int, getProjNames, (int projectId, std::string& path))
VAULTDB_DECLARE(int, getChildCcode, (int projectId, std::vector<int>& codes))
VAULTDB_DECLARE(int, getChildPrj,
                (int projectId, std::string& pidCondition, std::string& idCondition,
                 std::string& ccodeCondition, std::string& drfilesCondition,
                 std::string& otherPidCondition))
VAULTDB_DECLARE(int, getMultiLevelPrjIDs,
                (const std::vector<unsigned>& projectIds, std::vector<unsigned>& withAncestors))
VAULTDB_DECLARE(int, getNeedFids, (int sourceId, std::vector<unsigned>& fids))
VAULTDB_DECLARE(int, getDocDiectory, (std::vector<std::string>& names, long catalogueId))
VAULTDB_DECLARE(int, getccodeTree, (const std::string& query, std::string& clause))

// Creation, state and rollback. Fees are given in ten thousand yuan and stored
// to the fen as typed (the shortest text of the value); addNewPrj refuses a
// fee beyond what the column holds.
VAULTDB_DECLARE(int, addNewPrj,
                (bool isChild, int parentId, const char* name, const char* prjNumber, int manager,
                 int year, int month, int day, const char* builderUnit, int organizer, int type,
                 float charge, float noCharge, int upLevels, int downLevels, float upFloor,
                 float downFloor, float upArea, float downArea, const char* marks, int baseType,
                 int structType, int storageServer, const char* childNumber,
                 bool writeChildNumber))
VAULTDB_DECLARE(void, rollAddPrjData, (int projectId))
VAULTDB_DECLARE(int, changePrjStates, (const std::vector<unsigned>& projectIds, int state))
VAULTDB_DECLARE(void, setDefaultPrjRight, (int projectId))
VAULTDB_DECLARE(int, hasPrjExist, (int parentId, const char* name))
VAULTDB_DECLARE(int, hasPrjChildNumber, ())
VAULTDB_DECLARE(int, isHaveSchedualeItem, ())
VAULTDB_DECLARE(int, CheckProjectBackup, (int projectId, std::string& serial))
VAULTDB_DECLARE(int, hasStatPrj, (int userId, int projectId))

// Records, names, neighbours and the deletion (file mode < 0 deletes the
// drawing rows too).
VAULTDB_DECLARE(int, deleteProject, (int projectId, int fileMode))
VAULTDB_DECLARE(int, getProject, (int projectId, vaultdb::ProjectInfo& info))
VAULTDB_DECLARE(int, getProjectName, (int projectId, std::string& name))
VAULTDB_DECLARE(int, getProjectTypename, (int typeId, std::string& name))
VAULTDB_DECLARE(int, getBasetypeName, (int typeId, std::string& name))
VAULTDB_DECLARE(int, getStructtypeName, (int typeId, std::string& name))
VAULTDB_DECLARE(int, getProjectStatus, (int projectId))
VAULTDB_DECLARE(int, getSiblingProjects, (int code, std::vector<vaultdb::IdNameItem>& list))
VAULTDB_DECLARE(int, getChildProjects, (int parentCode, std::vector<vaultdb::IdNameItem>& list))
VAULTDB_DECLARE(int, getParentPrjName,
                (int code, std::string& text, bool ownName, const char* fallback))
VAULTDB_DECLARE(int, getOrganizerPID, (std::vector<int>& projectIds, int userId))
VAULTDB_DECLARE(int, GetMax1, ())
VAULTDB_DECLARE(double, GetMax2, ())
VAULTDB_DECLARE(double, GetMax3, ())

// Assignments and work stages.
VAULTDB_DECLARE(int, getAssignProject, (int projectId, std::vector<vaultdb::AssignInfo>& list))
VAULTDB_DECLARE(int, getAssignByStampPrj,
                (int pseudoProjectId, std::vector<vaultdb::AssignInfo>& list))
VAULTDB_DECLARE(int, getWStageName, (int stageId, std::string& name))

// Organisation
// Departments, specialities and users; the rights tree; roles and groups;
// distributed storage servers; design fees; staff statistics; title-block
// templates.

namespace vaultdb {

struct UserNameItem {
    int userid = 0;
    std::string firstname;
};

struct RightInfo {
    int id = 0;
    std::string name;
    std::string remark;
    int pid = 0;  // 0 at the top of the tree
};

struct RoleInfo {
    int id = 0;
    std::string name;
    std::string remark;
};

struct GroupInfo {
    int id = 0;
    std::string name;
    std::string remark;
};

struct StampTemplateItem {
    int sid = 0;
    std::string sname;
    int tag = 0;
    int pid = 0;
    int sfid = 0;
};

}  // namespace vaultdb

// Lists: the number of rows, 0 none, -1 failure. Only getProjectUsers appends
// (and lists users who have left).
VAULTDB_DECLARE(int, getDepartments, (std::vector<vaultdb::IdNameItem>& list))
VAULTDB_DECLARE(int, getSpecialities, (std::vector<vaultdb::IdNameItem>& list))
VAULTDB_DECLARE(int, getDepartmentUsers,
                (std::vector<vaultdb::IdNameItem>& list, int departmentId))
VAULTDB_DECLARE(int, getSpecUsers,
                (std::vector<vaultdb::IdNameItem>& list, std::string specialityName))
VAULTDB_DECLARE(int, getUsersOfSpecAndDepartment,
                (std::vector<vaultdb::IdNameItem>& list, std::string specialityName,
                 int departmentId))
VAULTDB_DECLARE(int, getProjectUsers, (std::vector<vaultdb::IdNameItem>& list, int projectId))
VAULTDB_DECLARE(int, getAllUsers, (std::vector<vaultdb::UserNameItem>& list))

// The rights tree (right 85 is never listed) and the existence checks.
VAULTDB_DECLARE(int, getAllRights, (std::vector<vaultdb::RightInfo>& list))
VAULTDB_DECLARE(int, getRootRights, (std::vector<vaultdb::RightInfo>& list))
VAULTDB_DECLARE(int, getChildRights, (int parentRight, std::vector<vaultdb::RightInfo>& list))
VAULTDB_DECLARE(int, getRightDesc, (int right, std::string& remark))
VAULTDB_DECLARE(int, getParentRights, (int right, int& parent))
VAULTDB_DECLARE(int, isExistRight, (int right))
VAULTDB_DECLARE(int, isExistUser, (int userId))
VAULTDB_DECLARE(int, checkProjCreater, (int userId))
VAULTDB_DECLARE(int, IsPrjManager, (int userId, int projectId))

// Roles and groups. Writers: 0 done, -1 failed with nothing changed; addRole
// gives the new id.
VAULTDB_DECLARE(int, isExistRole, (int roleId))
VAULTDB_DECLARE(int, isExistRolename, (std::string name))
VAULTDB_DECLARE(int, isExistGroup, (int groupId))
VAULTDB_DECLARE(int, isExistGroupname, (std::string name))
VAULTDB_DECLARE(int, isExistRoleUser, (int roleId, int userId))
VAULTDB_DECLARE(int, isSysRole, (int roleId))
VAULTDB_DECLARE(int, getRole, (int roleId, std::string& name, std::string& remark))
VAULTDB_DECLARE(int, getGroup, (int groupId, std::string& name, std::string& remark))
VAULTDB_DECLARE(int, getRoleID, (std::string name))
VAULTDB_DECLARE(int, getAllRoles, (std::vector<vaultdb::RoleInfo>& list))
VAULTDB_DECLARE(int, getAllGroups, (std::vector<vaultdb::GroupInfo>& list))
VAULTDB_DECLARE(int, getRoleOfUser, (int userId, std::vector<vaultdb::RoleInfo>& list))
VAULTDB_DECLARE(int, getGroupRoles, (int groupId, std::vector<vaultdb::RoleInfo>& list))
VAULTDB_DECLARE(int, getRoleUsers, (int roleId, std::vector<int>& userIds))
VAULTDB_DECLARE(int, getRoleRight, (int roleId, std::vector<int>& rightIds))
VAULTDB_DECLARE(int, addRole, (const std::string& name, const std::string& remark))
VAULTDB_DECLARE(int, delRole, (int roleId))
VAULTDB_DECLARE(int, delGroup, (int groupId))
VAULTDB_DECLARE(int, addRole2User, (int roleId, int userId))
VAULTDB_DECLARE(int, addMultiRole2User, (std::vector<unsigned>& roleIds, int userId))
VAULTDB_DECLARE(int, addRole2Group, (int roleId, int groupId))
VAULTDB_DECLARE(int, addRights2Role, (std::vector<int>& rightIds, int roleId))

// Distributed storage servers. Server rows: "%d^%s^%s^%s" (long form) or
// "%d^%s(%s)", appended. checkDBExist takes a complete connection string.
VAULTDB_DECLARE(int, hasLinkDataBase, ())
VAULTDB_DECLARE(int, getDbconfig, (std::vector<std::string>& rows, bool longForm))
VAULTDB_DECLARE(int, updatedbconfigTable,
                (bool isNew, int id, const char* address, const char* name, const char* remark))
VAULTDB_DECLARE(int, checkDBExist, (const char* connectionString))
VAULTDB_DECLARE(int, checkRecordExist, (const char* address))
VAULTDB_DECLARE(int, hasUseInPrj, (const char* address))
VAULTDB_DECLARE(int, getParentdbLinkId, (int projectId))
VAULTDB_DECLARE(int, getDbLinkName, (int projectId, std::string& name))

// Design fees: totals in yuan, typed amounts in ten thousand yuan. The writers
// move the amounts on the stored totals in the payment's transaction.
VAULTDB_DECLARE(int, getPrjAtt,
                (int projectId, std::string& builderUnit, std::string& name,
                 std::string& number, double& charge, double& nocharge))
VAULTDB_DECLARE(int, getAccounts, (int projectId, std::vector<std::string>& rows))
VAULTDB_DECLARE(int, updateAccountTable,
                (bool isNew, int& paymentId, int projectId, win::DateTime date,
                 const char* amount, int userId, double charge, double nocharge))
VAULTDB_DECLARE(int, deleteAccountTable,
                (int projectId, int paymentId, double charge, double nocharge))

// Staff statistic rows of a project, appended (fields joined by ",").
VAULTDB_DECLARE(int, statUsersRcd,
                (std::vector<std::string>& rows, int projectId, bool loginName,
                 bool speciality, bool projectCount, bool allProjects, bool workStage,
                 bool drawingCount))

// Title-block templates.
VAULTDB_DECLARE(int, getStamplateAtt, (std::vector<vaultdb::StampTemplateItem>& list))
VAULTDB_DECLARE(bool, getStampName, (int projectId, std::string& name))
VAULTDB_DECLARE(int, GetPrjSfid, (int projectId))

// Drawings
// Drawing rows, versions and ids; the check-in of frames and of drawings
// without a title block; reference files; drawing files out; deletion.

namespace ui {
class Wnd;
}

namespace vaultdb {

// The IntelliCAD module's record of one title-block frame.
struct FrameAttribute {
    int id = -1;            // Attributes.ID
    int textPosition = -1;  // index of the title-block text that shows the value
    int kind = -1;          // Attributes.Required
    std::string name;
    std::string value;
    bool carried = true;  // the frame in the drawing carries the value (not the template's)
};

struct FrameEntry {
    std::string text1 = "-1";
    std::string projectKey = "-1";  // the project id as decimal text
    std::string text3 = "-1";
    int templateId = -1;
    int fileId = -1;      // -1 while the frame is not in the library
    int orientation = 0;  // 0 upright, 1 lying
    int baseCorner = 1;   // 1 lower right, 2 upper right, 3 lower left, 4 upper left
    std::string paperCode;  // the sheet-size number as decimal text
    std::string text9;
    std::string text10;  // the CAD version text at check-in
    std::vector<FrameAttribute> attributes;
};

// first: what the user lists take (a speciality's name, a department's id as
// decimal text); second: the name shown.
struct TextPairItem {
    std::string first;
    std::string second;
};

}  // namespace vaultdb

namespace vaultdb {

// One title-block attribute of a frame.
struct StampAttrItem {
    int aid = -1;       // Attributes.ID
    int handle = -1;    // STAttribute.Handle in the template
    int required = -1;  // the attribute's role code
    std::string name;
    std::string value;
};

// One title-block frame of a drawing being checked in. The library reads pid,
// sid and attrs only.
struct CheckinFrameRecord {
    int pid = 0;
    int extra1 = 0;
    int sid = 0;
    int extra2 = 0;
    int extra3 = 0;
    int extra4 = 0;
    std::string note1, note2, note3;
    std::vector<StampAttrItem> attrs;
};

// One reference file of a drawing version or a source drawing; xrefId is read
// for kind 0 and written for the others, optimizeId the other way round.
struct XrefFileItem {
    std::string refPath;
    std::string localPath;
    std::string note;
    double fileSize = 0;
    int xrefId = 0;
    int optimizeId = 0;
};

// One stored version of a drawing.
struct VersionItem {
    int version = 0;
    int fid = 0;
    win::DateTime actDate;  // to the minute
    int extra1 = -1;
    int extra2 = 1;
    std::string firstName;  // empty when the version's user is not known
};

}  // namespace vaultdb

// Ids, rows and versions. Texts handed back are appended to where the caller
// clears them first (getDrFileName), else replaced.
VAULTDB_DECLARE(int, getNewTableID, (const char* column, const char* table))
// The IntelliCAD module's source-drawing row, on the server that keeps the
// project's drawings (projectId as decimal text); the new id, -1 on failure.
// The user id and the frame's first text are not read.
VAULTDB_DECLARE(int, createDrSrcFile, (std::string userId, std::string projectId, std::string frameText))
VAULTDB_DECLARE(int, createDrFile,
                (int wstage, int pid, int srcfid, vaultdb::CheckinFrameRecord record,
                 const char* cadVersion))
VAULTDB_DECLARE(int, getDrFileName, (vaultdb::CheckinFrameRecord record, std::string& name))
VAULTDB_DECLARE(int, AddNewDrFileHistory,
                (long fid, long version, long nextUid, long currentUid, long wid,
                 std::string sizeNumber, const char* remark))
VAULTDB_DECLARE(int, UpdateDBbyFID,
                (long lastVersion, long wstage, long srcfid, long fid,
                 vaultdb::CheckinFrameRecord record))
VAULTDB_DECLARE(int, UpdateDrFileHistory,
                (long fid, long version, long nextUid, long currentUid, long wid))
VAULTDB_DECLARE(int, isExistFileID, (int fid))
VAULTDB_DECLARE(int, getAttributeID, (int required, int& id))
VAULTDB_DECLARE(int, GetPidBySid, (int sid))
// DrFiles.srcfid of the drawing: 0 when it names none or a source record
// that is gone, -1 without the drawing or on failure.
VAULTDB_DECLARE(int, GetSrcFidByFid, (long fid))
VAULTDB_DECLARE(int, getVersionFromFileHistory, (long fid))
VAULTDB_DECLARE(int, GetFileMaxVersion, (long fid))
VAULTDB_DECLARE(int, ReadFileHistoryWID, (long fid, long version))
VAULTDB_DECLARE(int, getRemark, (int fid, int version, std::string& remark))
VAULTDB_DECLARE(void, UpdatedataMsgId, (int fid))

// Check-in. fileToDB asks on parent (may be null) when the project holds the
// drawing number already; every writer is all or nothing. writeFileToDbtab
// writes the source drawing only for the table text "drsrcfiles" exactly
// (letter case counts), else the drawing's newest version.
// fileToDB is the IntelliCAD module's: its frame entry (project key,
// template, attributes and the sheet-size number), the work stage, the user
// id text, the CAD version and the source drawing; it writes the DrFiles,
// DrAttributes and version-0 DrFileHistory rows in one transaction.
VAULTDB_DECLARE(int, fileToDB,
                (vaultdb::FrameEntry entry, int wstage, std::string userId, const char* cadVersion, int srcfid,
                 ui::Wnd* parent))
VAULTDB_DECLARE(bool, writeFileToDbtab,
                (int id, const char* filePath, const char* table, double fileSize))
VAULTDB_DECLARE(bool, writeNoFormDwgToDB,
                (long fid, long version, long pid, long oid, const char* filePath, bool newDrawing,
                 std::vector<std::string>& values, std::vector<unsigned>& attrIds))
VAULTDB_DECLARE(int, InsertXrefToDatabase,
                (int id, int version, int kind, std::vector<vaultdb::XrefFileItem>& items))

// Drawing files out to the temp folder. ComposeFile gives false, after the
// message "该图档不存在！", when the drawing has no row; after the moved-out
// text when its project is moved out (no file is written); and false without
// a message when a file cannot be written.
VAULTDB_DECLARE(bool, ComposeFile, (long fid, long version, std::string& path, bool fromSource))
VAULTDB_DECLARE(void, getXrefFiles,
                (long fid, long version, std::vector<std::string>& paths,
                 std::vector<std::string>& names, bool fromSource))
VAULTDB_DECLARE(int, getSrcFilename, (long fid, std::string& name))
VAULTDB_DECLARE(int, GetAllVersionsByFid,
                (long fid, int& maxVersion, std::vector<vaultdb::VersionItem>& versions))
VAULTDB_DECLARE(int, GetSomeScrFids, (long fid, std::vector<unsigned>& fids))
VAULTDB_DECLARE(int, GetSomeScrFids2, (long fid, std::vector<unsigned>& fids, int& shelfType))
VAULTDB_DECLARE(int, GetDWGFileNameByFid, (long fid, std::string& name))
VAULTDB_DECLARE(int, GetWStage, (long stageId, std::string& name))
VAULTDB_DECLARE(int, GetSpecname, (long specialityId, std::string& name))
VAULTDB_DECLARE(void, GetFileToShowInHTMLView, (long fid, int kind, std::string& path))
VAULTDB_DECLARE(int, GetDocfileFromdrfilehistory, (long fid, std::string& path))

// Deletion. versions and fids are arrays of 256 entries; a version entry n > 0
// selects version n - 1, a drawing entry > 0 is a fid.
VAULTDB_DECLARE(bool, DeleteDBfile, (long fid, int* versions, bool wholeDrawing, long newLastVersion))
VAULTDB_DECLARE(bool, DeleteSomeSrcfile, (int* fids, bool withSource))

// Drawing security, bar codes and searches.

namespace vaultdb {

// The drawings asked about (fids) and, appended one entry per drawing so the
// lists stay aligned by index, what getPaperAtt reads of each.
struct PaperAttList {
    std::vector<unsigned> fids;
    std::vector<unsigned> pids;
    std::vector<unsigned> securities;
    std::vector<std::string> drawingTypes;
    std::vector<std::string> drawingNames;
    std::vector<std::string> drawingNumbers;
};

// One attribute entry: a name, a value and two numbers (-1 when unused).
struct AttrDefItem {
    std::string name;
    std::string value;
    int id = -1;
    int extra = -1;
};

// One drawing found by a search.
struct DrawingSearchRow {
    int fid = 0;
    int pid = 0;
    int reserved = 0;
    std::vector<AttrDefItem> values;  // one per requested column, the value in value
    std::string lastVersionDate;      // "yyyy-mm-dd hh:mm:ss" of the newest version
    std::string reservedText;
    std::string name;
};

}  // namespace vaultdb

// Rights on drawings: 1 read and write, 0 read only, -1 (all bits set in the
// unsigned entries) none. isUserHadRight opens only on 1 (a drawing without a
// version row counts as secret); writePapersForCurUser gives 1 for a drawing
// without a version row and deletes a right whose time limit has passed,
// after saying so.
VAULTDB_DECLARE(int, isUserHadRight, (long fid, long userId, std::string& drawingName))
VAULTDB_DECLARE(int, getPaperAtt, (vaultdb::PaperAttList& list))
VAULTDB_DECLARE(int, writePapersForCurUser,
                (long userId, const std::vector<unsigned>& fids, std::vector<unsigned>& rights))
VAULTDB_DECLARE(int, IsNotUserUseDWGToPDF, (long userId))
VAULTDB_DECLARE(bool, checkSettingPermission, (long fid))

// Bar codes: 13 digits for kinds 0 to 5 (another kind leaves code untouched).
VAULTDB_DECLARE(void, GetBarCodeString, (int kind, bool advance, std::string& code))
VAULTDB_DECLARE(int, IsBarCodeAvailabi, (std::string& code))
VAULTDB_DECLARE(int, GetBarCodeLength, ())

// Searches: the caller's query takes its values through "?" markers; the first
// columnCount names of columns are read per drawing. rows is appended to.
VAULTDB_DECLARE(bool, GetAttsForWorkingDataSearch,
                (int columnCount, const std::string& query, const vaultdb::SqlParams& params,
                 const std::vector<std::string>& columns, vaultdb::DrawingSearchRow& row,
                 std::vector<vaultdb::DrawingSearchRow>& rows))
VAULTDB_DECLARE(bool, GetAttsForArchiveDataSearch,
                (int columnCount, const std::string& query, const vaultdb::SqlParams& params,
                 const std::vector<std::string>& columns, vaultdb::DrawingSearchRow& row,
                 std::vector<vaultdb::DrawingSearchRow>& rows, win::DateTime from,
                 win::DateTime to))
VAULTDB_DECLARE(int, SaveFileBatchPrnInfo,
                (int fid, short paperCount, const std::string& paperSize,
                 const std::string& printerName, int uid))

// Project lists for the CAD modules.

namespace vaultdb {

struct WStageValueItem {
    int id = 0;
    int extra1 = 0;
    int extra2 = 0;
    std::string name;  // at most 51 GBK bytes
};

struct UserValueItem {
    int userId = 0;
    std::string firstName;  // at most 55 GBK bytes
    int specialty = 0;
    std::string loginName;  // at most 51 GBK bytes
};

}  // namespace vaultdb

// Id-name lists hold pairs: element 2k the id as decimal text, 2k+1 the name.
// They are emptied first.
VAULTDB_DECLARE(bool, GetProjIDList, (int userId, std::vector<std::string>& list))
VAULTDB_DECLARE(bool, GetChildIdName, (int parentCode, std::vector<std::string>& list))
VAULTDB_DECLARE(int, isExistProject, (int projectId))
VAULTDB_DECLARE(int, GetPrjStatus, (int projectId))
VAULTDB_DECLARE(int, getProjectSvr, (int projectId, std::string& server))
VAULTDB_DECLARE(int, checkUIDinPrj, (int projectId, int userId))
VAULTDB_DECLARE(int, getParentPrjName1, (int code, std::string& name))
VAULTDB_DECLARE(int, GetPprjName, (int code, std::string& name))
VAULTDB_DECLARE(int, GetWStageValueAry, (std::vector<vaultdb::WStageValueItem>& list))
VAULTDB_DECLARE(int, GetUserValueAry, (std::vector<vaultdb::UserValueItem>& list))

// Attribute definitions and values. A column name to GetDrAttributesByFid must
// be an attribute column the table has; value is unchanged otherwise, for a
// drawing without a row and for NULL.
VAULTDB_DECLARE(int, ReadAttrs, (std::vector<vaultdb::AttrDefItem>& list))
VAULTDB_DECLARE(int, getDefaultAttrs, (std::vector<std::string>& names))
VAULTDB_DECLARE(int, GetAttIDbyRequired, (int code))
VAULTDB_DECLARE(int, GetRequiredIDbyAttID, (int attributeId))
VAULTDB_DECLARE(bool, GetAttsFromDrAttributes,
                (std::vector<unsigned>& fids, std::vector<std::string>& values))
VAULTDB_DECLARE(void, GetDrAttributesByFid, (int fid, const char* column, std::string& value))
VAULTDB_DECLARE(void, GetFidAttStr, (int fid, int attributeId, std::string& value))
VAULTDB_DECLARE(int, ReadAttrsValues,
                (int shelfType, int attributeId, std::vector<std::string>& values, bool byUser,
                 int userId))

// Title-block template data. GetAttributes replaces frame.attrs and sets pid,
// sid and note2 (the template name as shown) when the project has a template;
// work ends holding the last attribute. readDwgBox: false when the placement
// record was read (or, with a null extra, the file opened); true when it cannot
// be opened or holds fewer than five numbers.
VAULTDB_DECLARE(int, GetAttributes,
                (int projectId, vaultdb::CheckinFrameRecord& frame, vaultdb::StampAttrItem& work))
VAULTDB_DECLARE(bool, readDwgBox, (const char* path, double box[4], int extra[2]))
// The choices of an attribute's cell for the workstation's speciality,
// appended: 1, or 0 for none or a failure.
VAULTDB_DECLARE(int, GetCellAttributeName, (std::string attributeName, std::vector<std::string>& names))
// The placement settings of the template's set, appended: seven from the row,
// or the six defaults without one. 1; 0 on failure.
VAULTDB_DECLARE(int, GetStconfig, (std::vector<unsigned>& values, int templateId, int drawingFlag))
// Institute names joined by ";": 2 company rows, 1 the setting, -1 failure.
VAULTDB_DECLARE(int, GetRefCompanyName, (std::string& names, int projectId))
// Writes the four template files of the template's set for the paper into the
// temporary folder as "_TSEAS_<id>_<sequence>_<n>.stp" and ".pt", then
// "_TSEAL_..." likewise; false at the first that fails (earlier files stay).
VAULTDB_DECLARE(bool, readFileFromSTFiles, (int templateId, int sizeIndex, int sequence))

// Messages, people lists, review markups and links, bookshelf
// Messages between users; the lists users pick people and projects from; the
// review markups with their assignments, links and refresh notices; the
// bookshelf's categories and books (the *4Folio exports serve the outside
// bookshelf program).

namespace vaultdb {

// One message as the caller hands it over; SendZmsg takes the logged-in user
// as sender in place of senderId.
struct MessageRecord {
    int reserved1 = 0;
    int senderId = 0;
    std::string subject;
    int kind = 0;
    std::string reserved2;
    bool hasAttachment = false;
    std::string text;
    std::string attachmentPath;
};

// One file of a design-data exchange: kind 1 a drawing of the library.
struct MessageFileItem {
    std::string fileName;
    std::string filePath;
    std::string fileType;
    int kind = 0;
};

struct IdNameEntry {
    unsigned id = 0;
    std::string name;
};

struct AuditNoteItem {
    std::string content;
    std::string modifyTime;
    int reserved = 0;
};

// One row of a drawing's markup list; key is "<role>_<name>_<id>_<code>",
// or "<drawing name>_999" for the drawing itself: read it from the right.
struct AuditInfoItem {
    std::string key, role, person, time, file;
};

// The drawings waiting for a reviewer, one entry per drawing in each list.
struct AuditDwgLists {
    std::vector<unsigned> fids;
    std::vector<std::string> categories, names, numbers, dates, designers;
};

struct ProjectNodeItem {
    std::string name;
    unsigned id = 0;
    unsigned parentCode = 0;
    unsigned status = 0;  // 3: an ancestor the user is not assigned to
    uint32_t treeItem = 0xFFFF0000u;
    uint32_t flag = 0xFFFF0000u;
};

// The user's project tree: each project once, ordered by parent code, a node
// added later standing before the earlier ones of the same parent code. Add
// is inline so the library and its callers place nodes alike.
class CProjectNodeArray {
public:
    virtual ~CProjectNodeArray() = default;
    void Add(const ProjectNodeItem& node) {
        for (const auto& n : nodes)
            if (n.id == node.id) return;
        auto at = nodes.begin();
        while (at != nodes.end() && at->parentCode < node.parentCode) ++at;
        nodes.insert(at, node);
        current = node;
        ++count;
    }
    std::vector<ProjectNodeItem> nodes;
    ProjectNodeItem current;
    int count = 0;
};

// A referenced file to reload: a markup (id, role code) or the drawing (id, 999).
struct RefreshItem {
    int id = 0;
    int required = 0;
};

struct CategoryItem {
    int cid = 0;
    std::string category;
    int pid = 0;
};

struct BookFileItem {
    int bookId = 0;
    int reserved = 0;
    int fileSize = 0;
    std::string importDate, createDate, modifyDate;  // "%Y-%m-%d"
    std::string name;
    std::string reservedText1, reservedText2, reservedText3;
    std::string remark;
};

}  // namespace vaultdb

// Messages. Every sender writes all of its rows or none, in the name of the
// logged-in user; Creategroupmsgtab adds receivers to his own messages only.
// Caller buffers of getMessageContent and CreateztMsg hold at least 512 bytes.
VAULTDB_DECLARE(int, SendZmsg, (vaultdb::MessageRecord message, std::vector<unsigned>& receivers))
VAULTDB_DECLARE(int, InsertMessageToDB,
                (std::vector<vaultdb::MessageFileItem>& files, std::vector<std::string>& xrefPaths,
                 vaultdb::MessageRecord message, std::vector<unsigned>& receivers, std::string remark, int pid,
                 int setBackflag))
VAULTDB_DECLARE(int, WriteMessage,
                (vaultdb::MessageRecord& message, std::vector<unsigned>& receivers, std::vector<unsigned>& fids))
VAULTDB_DECLARE(int, CreateztMsg, (const char* subject, const char* text, int* msgid))
VAULTDB_DECLARE(int, Creategroupmsgtab, (int msgid, int uid))
VAULTDB_DECLARE(bool, getMessageContent, (int fid, int wid, char* stageName, char* text))
VAULTDB_DECLARE(int, GetAllUserIDFromAssign, (int pid, int wid, std::vector<unsigned>& userIds))
VAULTDB_DECLARE(int, getCurPrjUsers, (int pid, std::vector<int>& userIds, std::vector<int>& flags, int uid))

// Users, assignments, specialities and co-workers of the logged-in user.
VAULTDB_DECLARE(int, GetFirstUserName, (int uid, char* name))
VAULTDB_DECLARE(bool, getUserName, (int uid, char* name))
VAULTDB_DECLARE(int, getUserFirstname, (int uid, std::string& name))
VAULTDB_DECLARE(int, GetAssignToUserPrjid, (int uid, std::vector<unsigned>& pids))
VAULTDB_DECLARE(int, GetAssignUsername, (int pid, std::vector<std::string>& names, std::vector<unsigned>& ids))
VAULTDB_DECLARE(int, myGetProjAtt, (std::vector<unsigned>& ids, std::vector<std::string>& names, int uid))
VAULTDB_DECLARE(bool, isClosedProj, (int pid))
VAULTDB_DECLARE(int, GetSpecials, (std::vector<vaultdb::IdNameEntry>& list))
VAULTDB_DECLARE(int, GetAllJoinUsers, (std::vector<vaultdb::IdNameEntry>& list))
VAULTDB_DECLARE(int, GetSpecJoinUsers, (std::vector<vaultdb::IdNameItem>& list, std::string specialityName))
VAULTDB_DECLARE(int, GetDepartmentJoinUsers, (std::vector<vaultdb::IdNameItem>& list, int departmentId))
VAULTDB_DECLARE(int, GetJoinUsersOfSpecAndDepartment,
                (std::vector<vaultdb::IdNameItem>& list, std::string specialityName, int departmentId))
VAULTDB_DECLARE(int, addGroup, (const std::string& name, const std::string& remark))
VAULTDB_DECLARE(int, delGroupRoles, (int groupId))
VAULTDB_DECLARE(int, updateGroup, (int groupId, const std::string& name, const std::string& remark))
VAULTDB_DECLARE(int, updateRole, (int roleId, const std::string& name, const std::string& remark))

// Review markups. A markup is rewritten (isNew 0) only by its reviewer or a
// system manager. localFile of ReadXrefFromDb holds at least 260 bytes.
VAULTDB_DECLARE(int, InsertFlieToDataBase,
                (std::string fileName, std::string localFile, int required, long fid, long markupId, int isNew,
                 std::vector<vaultdb::AuditNoteItem>* notes))
VAULTDB_DECLARE(int, GetFidByAuditXrefId, (long markupId, int& fid))
VAULTDB_DECLARE(bool, CheckAuditedBefor, (int userId, int fid, int required))
VAULTDB_DECLARE(int, GetAuditFidByDrfid, (int& markupId, long fid, int required))
VAULTDB_DECLARE(int, ReadXrefFromDb, (long id, int required, char* localFile))
VAULTDB_DECLARE(int, GetFilenameAndTime, (long fid, std::vector<std::string>& out))
VAULTDB_DECLARE(int, GetTongBuInfo, (long key, int mode, std::vector<vaultdb::AuditInfoItem>& list))

// Review assignments and lists; outputs are appended to.
VAULTDB_DECLARE(bool, GetAuditContentType, (std::vector<std::string>& names, std::vector<unsigned>& ids))
VAULTDB_DECLARE(bool, GetAuditContentStrArray, (int contentType, std::vector<std::string>& texts))
VAULTDB_DECLARE(bool, GetRequiredAndName, (std::vector<std::string>& names, std::vector<unsigned>& codes))
VAULTDB_DECLARE(bool, GetMyAuditDwgList, (int userId, int projectId, int required, vaultdb::AuditDwgLists* lists))
VAULTDB_DECLARE(bool, GetMyChildProjects, (int userId, vaultdb::CProjectNodeArray& projects))
VAULTDB_DECLARE(int, DesNewFileIsAssign, (int projectId))
VAULTDB_DECLARE(int, JudgeForDesProfCheck, (int id, int idIsFid))

// Reference links and refresh notices, for the logged-in user (DeleteRelationXref
// drops his own links only).
VAULTDB_DECLARE(int, UpdateRelationXrefUser, (long fileId, int fileFlag, int mode))
VAULTDB_DECLARE(int, DeleteRelationXref, (long fid, int userId))
VAULTDB_DECLARE(int, GetStrakvelRefshData, (long key, int mode, std::vector<vaultdb::RefreshItem>& list))
VAULTDB_DECLARE(int, SendRelationXrefMsg, (long fileId, int fileFlag))
VAULTDB_DECLARE(int, SengAuidtDesMsg, (long fid, int projectId))

// Bookshelf categories. A category of a personal shelf (types 0, 3, 5) is
// open only to its owner, the logged-in user: only he adds to it, reads from
// it, lists, moves, renames or deletes it, and a personal category is made
// only for him. An id that names no category is refused like a closed one.
VAULTDB_DECLARE(int, GetCategory, (long uid, int type, std::vector<vaultdb::CategoryItem>& categoryList))
VAULTDB_DECLARE(int, IsCatExist, (std::string name, int type, int pid, int uid))
VAULTDB_DECLARE(int, AddCategory, (std::string name, int type, int pid, long uid))
VAULTDB_DECLARE(int, RenameCategory, (std::string name, long cid, int uid))
VAULTDB_DECLARE(int, MoveCategory, (long cid, long newPid, int uid))
VAULTDB_DECLARE(int, DelCategory, (long cid))
VAULTDB_DECLARE(int, GetTypeMaxID, (int type))

// Books. A book is put into, taken out of, changed in, copied or moved into
// a category only when the category exists and is open to the logged-in
// user, taken out of or copied from a category only where it stands, and
// read only when his shelf holds it or one of its categories is open to him;
// a user id beside a book (a shelf) must be his own. A stored drawing's shelf
// name ends in ".dxf". The listings answer -1 when their query fails or the
// category is refused.
VAULTDB_DECLARE(long, AddFile2Dir, (long cid, std::string& localPath, int bookType))
VAULTDB_DECLARE(bool, InserTotBooksShelf,
                (long cidA, long cidB, std::string name, std::string filePath, std::vector<std::string>& xrefPaths))
VAULTDB_DECLARE(int, addFile2Books, (long cid, long uid, const char* localPath, const char* bookName))
VAULTDB_DECLARE(int, hadBookName, (std::string name, long cidA, long cidB))
VAULTDB_DECLARE(int, existBookName, (const char* name, long cid))
VAULTDB_DECLARE(bool, GetFile2Local, (long bookId, const char* localPath))
VAULTDB_DECLARE(int, updateFileAttribute, (int bookId, std::string name, std::string remark))
VAULTDB_DECLARE(int, DelFileInCategory,
                (long cid, long bookId, long uid, std::string documentFolder, std::string drawingFolder))
VAULTDB_DECLARE(int, CopyFile4Folio, (long targetCid, long bookId, long sourceCid, int mode, long uid))
VAULTDB_DECLARE(int, GetDocFiles4Folio, (long cid, std::vector<vaultdb::BookFileItem>& files))
VAULTDB_DECLARE(int, GetDwgFiles4Folio, (long cid, std::vector<vaultdb::BookFileItem>& files))
VAULTDB_DECLARE(int, GetUserInfo4Folio,
                (long uid, std::string& firstName, int& priority, std::vector<unsigned>& actionIds))
VAULTDB_DECLARE(bool, GetModulePath, (std::string& path, long unused))

// Drawing lists, standard layers, the full view of a drawing, document
// catalogues and the archive of documents.

namespace vaultdb {

// One object of a drawing-list template; perRow is set by getOneStampList.
struct DwgListObjItem {
    std::string objType;
    std::string objData;
    int objValueId = 0;
    bool perRow = false;
};

struct NameIdItem {
    std::string name;
    unsigned id = 0;
};

struct LayerTypeItem {
    int id = 0;
    std::string name;
    std::string remark;
};

struct LayerListItem {
    int id = 0;
    std::string layerName;
    std::string typeName;
    int layerType = 0;
    int layerColor = 0;
    std::string remark;
};

struct LayerItem {
    int id = 0;
    std::string layerName;
    std::string text;  // left empty
    int layerType = 0;  // left 0
    int layerColor = 0;
    int value = 0;
};

}  // namespace vaultdb

// Drawing-list templates. Lists append; 1 done, 0 no database or a failure
// (GetDwgListAtt -1). getOneStampList writes the template drawing to
// "<temp>zListStamp<fileNumber>.dxf".
VAULTDB_DECLARE(int, getDefaultStampId, ())
VAULTDB_DECLARE(int, GetDwgListAtt, ())
VAULTDB_DECLARE(int, getAllStampList,
                (std::vector<std::string>& names, std::vector<std::string>& remarks,
                 std::vector<unsigned>& ids, std::vector<unsigned>& recordNums,
                 std::vector<double>& recordHeights))
VAULTDB_DECLARE(int, getOneStampList,
                (std::vector<unsigned>& objectIds, int stampId, int& recordNum, double& recordHeight,
                 int& pageNum, std::vector<vaultdb::DwgListObjItem>& objects, int fileNumber))
VAULTDB_DECLARE(int, writeDrawParamToDB,
                (int* stampId, std::vector<vaultdb::DwgListObjItem>& objects, std::string name,
                 int pageNum, int recordNum, double recordHeight, std::string remark))
VAULTDB_DECLARE(int, writeDWGToDB, (int stampId, std::string path))
VAULTDB_DECLARE(int, ReadDwgListFileFromDB, (const char* path, int stampId))
VAULTDB_DECLARE(int, ModifyDwgListStamp,
                (std::string name, double recordHeight, int recordNum, std::string remark, int stampId))
VAULTDB_DECLARE(int, deleteDrawParamFromDB, (int stampId))
VAULTDB_DECLARE(int, getListAtts,
                (std::vector<unsigned>& ids, std::vector<std::string>& names, std::vector<unsigned>& dwgRcds))
VAULTDB_DECLARE(int, getListAttsFromAttributeTab,
                (std::vector<unsigned>& ids, std::vector<std::string>& labels))

// Drawing-list contents: lines sorted by drawing number, each drawing once,
// with their file ids. GetPrjName: 1 found, 0 none, -1 no database.
VAULTDB_DECLARE(int, getDwgList,
                (int projectId, int specialityId, std::vector<std::string>& lines,
                 std::string& projectNumber, int withEdition, std::vector<unsigned>& fids))
VAULTDB_DECLARE(int, GetNeedName,
                (int projectId, int specialityId, std::string& stage1, std::string& stage5,
                 std::string& stage3, std::string& stage4, std::string& organizer, std::string& stage2))
VAULTDB_DECLARE(int, getUserPrj,
                (int userId, std::vector<vaultdb::NameIdItem>& openProjects,
                 std::vector<vaultdb::NameIdItem>& otherProjects))
VAULTDB_DECLARE(int, GetPrjName, (int projectId, std::string& name))
VAULTDB_DECLARE(int, GetSpecialName, (int projectId, std::vector<vaultdb::NameIdItem>& specialities))
VAULTDB_DECLARE(int, hasShowPrj, (long userId, long projectId))
VAULTDB_DECLARE(int, getPrjAreaAndValues, (int projectId, std::string& area, std::string& fee))
VAULTDB_DECLARE(int, getCustomerName, (int projectId, std::string& client))

// Standard layers, appended. 1 done, 0 no database or a failure.
VAULTDB_DECLARE(int, getlayname,
                (std::vector<vaultdb::LayerTypeItem>& types, bool ascending, bool unsorted))
VAULTDB_DECLARE(int, getlayerlist,
                (std::vector<vaultdb::LayerListItem>& layers, int layerType, bool ascending, bool unsorted))
VAULTDB_DECLARE(int, getlayinfo, (std::vector<vaultdb::LayerItem>& layers))

// The drawing file at path in the library's modal full-view dialog.
VAULTDB_DECLARE(void, StampFullView, (std::string path))

// Document catalogues and the permission checks.
VAULTDB_DECLARE(int, getProjCatalogs,
                (long projectId, std::vector<unsigned>& ids, std::vector<std::string>& names))
VAULTDB_DECLARE(int, getProjAtt, (std::vector<unsigned>& ids, std::vector<std::string>& names))
VAULTDB_DECLARE(void, getCatalogName, (int catalogueId, std::string& name))
VAULTDB_DECLARE(int, getParentCatalogID, (int catalogueId))
VAULTDB_DECLARE(int, getTotalDocCls, (int projectId))
VAULTDB_DECLARE(int, isAllCatalog, (long catalogueId))
VAULTDB_DECLARE(int, addDocCls, (int projectId, int parentId, const char* name, int flag))
VAULTDB_DECLARE(int, updateItemName, (int catalogueId, const char* name))
VAULTDB_DECLARE(bool, delDocCls, (long catalogueId))
VAULTDB_DECLARE(int, checkPermission,
                (int userId, int rightId, int fileId, int folderId, bool isDocument))
VAULTDB_DECLARE(int, checkProjPermission,
                (int projectId, int userId, int functionId, int fileId, int folderId, bool isDocument))
VAULTDB_DECLARE(int, OwnerDocFile, (int userId, int folderId, int fileId, int projectId))

// The archive of documents: catalogId 0 is the project's archive. A file is
// stored with its rows or not at all.
VAULTDB_DECLARE(int, getfid, (bool forDrawings))
VAULTDB_DECLARE(bool, mywriteFileToDB,
                (std::vector<std::string>& filePaths, int catalogId, int projectId))
VAULTDB_DECLARE(bool, writeArchiveToDB,
                (int catalogId, int projectId, int fid, int& storedCount, const char* filePath))
VAULTDB_DECLARE(bool, InsertDoc4Dwg, (int& id, int& drawingFid, int& documentFid, int& documentType))
VAULTDB_DECLARE(bool, Updatedoc4dwg, (int oldDocumentFid, int newDocumentFid))

// The names the IntelliCAD module binds. It binds a name in one of two
// spellings; where they differ only in letter case the second is another
// name of the same function (one address), declared here with its type.
#define VAULTDB_SECOND_NAME(name, target) \
    using name##_t = target##_t;          \
    VAULTDB_EXPORT decltype(target) name;


// The logged-in user's id as decimal text, "" when nobody is logged in (no
// value, or one naming no user). 1 when a user is logged in, else 0.
VAULTDB_DECLARE(int, readUID, (std::string& uid))
// The workstation's speciality as the registry holds it, "" when missing.
VAULTDB_DECLARE(int, readSpecial, (std::string& speciality))
// The project of a title-block template into *projectId (-1 when none).
VAULTDB_DECLARE(int, getPidBySid, (int sid, int* projectId))
// The user's display name into name (second: the login name); 1 found, 0 not.
VAULTDB_DECLARE(int, getUserInformation,
                (std::string& uid, std::string& second, std::string& name, int flag))
// The default value of the HKLM key; 1 when the key has one, else 0.
VAULTDB_DECLARE(int, readRegistryStringValue, (const std::string& keyPath, std::string& value))
// A random id: 0 .. 65535 for bits 16, else 0 .. 2^31-1.
VAULTDB_DECLARE(int, get16OR32bitRandID, (int bits))
VAULTDB_DECLARE(int, isThisFidExistIndrfiles, (int fid))
// The sheet-size number of a frame (millimetres, short side first): the
// number of the exact standard sheet (0 A0 .. 40 A4, with the extension
// step), 58 for any other size.
VAULTDB_DECLARE(int, getDwgSizeID, (double shortSide, double longSide))
// Every sheet-size code ("A0-0" .. "A4-0", "cust"), appended; their count.
VAULTDB_DECLARE(int, getDwgPaperlist, (std::vector<std::string>& codes))
// A new drawing row and its version 0 with the sheet-size number; the new
// file id, -1 on failure (nothing written).
VAULTDB_DECLARE(int, createDrFileAndHistoryFile,
                (int wstage, int pid, int srcfid, vaultdb::CheckinFrameRecord record, const char* cadVersion,
                 std::string sizeNumber))
VAULTDB_DECLARE(int, upDateOrInsertXrefRecord,
                (int id, int version, int kind, std::vector<vaultdb::XrefFileItem>& items))
VAULTDB_DECLARE(int, getAttributesIDByRequired, (int code))
// The first names of the users of a project and speciality in work stage
// 1 .. 5 (6: the project's organizer); 1 read, 0 otherwise.
VAULTDB_DECLARE(int, getRoleUserNameByPSR,
                (int projectId, int specialityId, int stage, std::string& names))
VAULTDB_DECLARE(void, getDrattributeDrvalue, (int fid, const char* column, std::string& value))
VAULTDB_DECLARE(int, deleteDrawParamFromDBP, (int stampId))
VAULTDB_DECLARE(int, getLayername,
                (std::vector<vaultdb::LayerTypeItem>& types, bool ascending, bool unsorted))
// All specialities (first = second = the name) or all departments (first the
// id as decimal text), appended, in id order; 1 read, 0 on failure.
VAULTDB_DECLARE(int, getAllSpecial, (std::vector<vaultdb::TextPairItem>& list))
VAULTDB_DECLARE(int, getAlldepartments, (std::vector<vaultdb::TextPairItem>& list))
// Stores a local file of a check-in: kind 1 a frame drawing of a new drawing
// or version, 4 one that overwrites its version (both into version of file
// id), 2 the whole source drawing (source id), 3 the packed references (the
// source drawing's reference files). sizeKB 0 with an empty path stores
// nothing and is true. userId is the decimal text of the user.
VAULTDB_DECLARE(int, writeFileToDb,
                (int kind, int id, std::string path, double sizeKB, std::string userId, int version, int flag))
// A stored drawing's frame checked in again, in one transaction: its rows,
// then a new version (mode 0: numbered the newest stored + 1 under the
// drawing's lock, whatever version is given; a held frame's file goes into
// that version) or the given version rewritten (mode 1) while it is the
// newest stored one. 1 ok, -1 failed.
VAULTDB_DECLARE(int, upDateDrfileAndDrattAndDrhis,
                (int fid, int srcfid, int version, int mode, std::string userId, vaultdb::FrameEntry entry))
// The version the rows of frame fid that wait for its file took (while
// frame rows are held); -1 when no rows of fid wait.
VAULTDB_DECLARE(int, heldFrameVersion, (int fid))
// Before an overwrite of drawing fid whose drawing came from version
// cameFrom (-1: the drawing names none): 0 it is the newest and may be
// rewritten; 1 a newer version is stored, text the refusal naming who stored
// it and when; 2 (cameFrom -1, or a version no longer stored) text the
// question whether to overwrite the newest, newest its number; -1 when it
// cannot be read. The overwrite of
// upDateDrfileAndDrattAndDrhis refuses under the drawing's lock what this
// refuses.
VAULTDB_DECLARE(int, checkOverwriteVersion, (long fid, int cameFrom, int& newest, std::string& text))
// The IntelliCAD module's frame check-in as one step per frame. While on,
// the rows that fileToDB and upDateDrfileAndDrattAndDrhis write for a frame
// wait in their open transaction for the frame's drawing file: the next
// writeFileToDb of kind 1 or 4 for that file id stores the file and commits
// both, or rolls both back when the file cannot be stored. Any other call of
// writeFileToDb, the next frame's rows, and turning it off (0) roll back rows
// still waiting. Off at load: each writer commits at once.
// 2 holds a whole run: createDrSrcFile, the frames' rows and every
// writeFileToDb go into one transaction, begun by the first of them; a frame's
// rows wait under a savepoint for its file as above (a refused file takes
// back that frame alone); nothing is committed until commitFrameRows, and
// turning it off first rolls the whole run back. The caller asks the
// drawing-number question beforehand (checkFrameDrawingNumber): nothing is
// asked inside the run.
VAULTDB_DECLARE(void, holdFrameRows, (int on))
// Commits the held run: 1 when committed, 0 when there was nothing begun or
// the commit failed (then nothing of the run stays).
VAULTDB_DECLARE(int, commitFrameRows, ())
// fileToDB's question on a drawing number the project already has, asked on
// parent before the run: 1 go on (no such number, or the user said yes), 0
// declined, -1 when it cannot be read.
VAULTDB_DECLARE(int, checkFrameDrawingNumber, (vaultdb::FrameEntry entry, ui::Wnd* parent))
// The source row of a check-in run that stored no frame goes again (with
// the references packed for it): only a row this library made in this
// process for the user logged in now, and none a drawing uses; false
// otherwise (also for an id that has no row).
VAULTDB_DECLARE(bool, dropUnusedDrSrcFile, (int id))
// Whether one of the user's roles holds the right: 1 held, 0 not held, -1
// when it cannot be read (the check the stamp module makes of its users).
VAULTDB_DECLARE(int, userHasRight, (int userId, int rightId))
// Why the writes this thread ran since mark (adodb::FailureMark(), taken by
// the caller before them) stored nothing, in the words the user is told: 1
// with text set (a moved-out project, a catalog that takes no writes or is
// held by another workstation), 0 when none of these stopped them.
VAULTDB_DECLARE(int, writeRefusalText, (uint64_t mark, std::string& text))

VAULTDB_SECOND_NAME(getProjIDList, GetProjIDList)
VAULTDB_SECOND_NAME(getAttributes, GetAttributes)
VAULTDB_SECOND_NAME(getCellAttributeName, GetCellAttributeName)
VAULTDB_SECOND_NAME(getBarCodeString, GetBarCodeString)
VAULTDB_SECOND_NAME(getStconfig, GetStconfig)
VAULTDB_SECOND_NAME(getSrcFidByFid, GetSrcFidByFid)
VAULTDB_SECOND_NAME(getRefCompanyName, GetRefCompanyName)
VAULTDB_SECOND_NAME(getSpecialName, GetSpecialName)
VAULTDB_SECOND_NAME(getNeedName, GetNeedName)
VAULTDB_SECOND_NAME(getPprjName, GetPprjName)
VAULTDB_SECOND_NAME(getFidAttStr, GetFidAttStr)
VAULTDB_SECOND_NAME(modifyDwgListStamp, ModifyDwgListStamp)
VAULTDB_SECOND_NAME(getDwgListAtt, GetDwgListAtt)
VAULTDB_SECOND_NAME(getCategory, GetCategory)
VAULTDB_SECOND_NAME(getRequiredAndName, GetRequiredAndName)
VAULTDB_SECOND_NAME(getMyAuditDwgList, GetMyAuditDwgList)
VAULTDB_SECOND_NAME(checkAuditedBefor, CheckAuditedBefor)
VAULTDB_SECOND_NAME(readXrefFromDb, ReadXrefFromDb)
VAULTDB_SECOND_NAME(getAuditContentType, GetAuditContentType)
VAULTDB_SECOND_NAME(getAuditContentStrArray, GetAuditContentStrArray)
VAULTDB_SECOND_NAME(getConfigInfo, GetConfigInfo)
VAULTDB_SECOND_NAME(setConfigInfo, SetConfigInfo)
VAULTDB_SECOND_NAME(getAuditFidByDrfid, GetAuditFidByDrfid)
VAULTDB_SECOND_NAME(getFidByAuditXrefId, GetFidByAuditXrefId)
VAULTDB_SECOND_NAME(judgeForDesProfCheck, JudgeForDesProfCheck)
VAULTDB_SECOND_NAME(getFilenameAndTime, GetFilenameAndTime)
VAULTDB_SECOND_NAME(deleteRelationXref, DeleteRelationXref)
VAULTDB_SECOND_NAME(insertFlieToDataBase, InsertFlieToDataBase)
VAULTDB_SECOND_NAME(getTongBuInfo, GetTongBuInfo)
VAULTDB_SECOND_NAME(updateRelationXrefUser, UpdateRelationXrefUser)
VAULTDB_SECOND_NAME(getStrakvelRefshData, GetStrakvelRefshData)
VAULTDB_SECOND_NAME(getAllJoinUsers, GetAllJoinUsers)
VAULTDB_SECOND_NAME(getSpecJoinUsers, GetSpecJoinUsers)
VAULTDB_SECOND_NAME(getDepartmentJoinUsers, GetDepartmentJoinUsers)
VAULTDB_SECOND_NAME(getJoinUsersOfSpecAndDepartment, GetJoinUsersOfSpecAndDepartment)
VAULTDB_SECOND_NAME(sendZmsg, SendZmsg)
VAULTDB_SECOND_NAME(getMyChildProjects, GetMyChildProjects)
VAULTDB_SECOND_NAME(getZTempPath, GetZTempPath)
VAULTDB_SECOND_NAME(readSetupdeskValue, ReadSetupdeskValue)
VAULTDB_SECOND_NAME(readSetupdeskIntValue, ReadSetupdeskIntValue)
VAULTDB_SECOND_NAME(getServerTimeStr, GetServerTimeStr)
VAULTDB_SECOND_NAME(getServerTime, GetServerTime)
VAULTDB_SECOND_NAME(composeFile, ComposeFile)
