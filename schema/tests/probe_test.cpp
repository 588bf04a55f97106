// One insert and one select per table, with values the system writes, on
// both engines. The select names the table and a text column in another
// letter case than the schema, as the statements of the system do.
#include <gtest/gtest.h>

#include <set>

#include "adodb/sql.h"
#include "dataaccess/freeze.h"
#include "support.h"
#include "win/datetime.h"

using adodb::Variant;
using st::AsText;

namespace {

// One table's round trip, filled in by position from the braced rows in Probes(), so reordering
// the fields would shift the values of the rows there. The test runs insert with values, then
// select with keys, and compares the answer as text with expect. The character pointers refer to
// string literals, so copying a Probe into the vector leaves them valid.
struct Probe {
    // Compared letter for letter with the name the database lists, so it has to be spelled as the
    // schema spells it. The statements beside it may use another case: the row for "xr_layertype"
    // inserts into XR_LayerType and still has to carry the lower-case name here.
    const char* table;
    // Has to add exactly one row. The same text runs on both engines, so spellings such as
    // GETDATE() and [pid] must be accepted by each of them. A column may take a literal instead of
    // a placeholder, so there can be more columns than values: docfiles names seven columns and
    // binds six values, because Created_Date comes from GETDATE().
    const char* insert;
    // Bound to the question marks from left to right, so a column added in the middle of insert
    // needs its value at the same place here. The C++ type of the literal counts too: 0.0 goes in
    // as a floating value and 0 as an integer, and a null has to be written as Variant::Null().
    adodb::Params values;
    // Asks for a single value of the row just inserted. Some of these check more than a stored
    // value: groupmsgtab reads backflag, which its insert leaves out, and so expects the default
    // 0; userbooks counts with "id IS NULL" to show that an omitted id stays null there.
    const char* select;
    // Values for the placeholders of select, again by position. Text keys often differ in case
    // from what was inserted: the user is stored as "ZhangSan" and looked up as "zhangsan". A
    // comparison that minded case would find no row, and the probe would fail. Together the keys
    // have to single out the probe's own row, even if the table holds others.
    adodb::Params keys;
    // The value as AsText writes it, which depends on the kind of the column and not on the
    // literal inserted. The amount 125000.5 in projects comes back as "125000.50" with its two
    // places, while 0.5 in papercost stays "0.5". A date carries its time, and a blob shows only
    // its length.
    const char* expect;
};

// Makes a date value for the rows below. Months count from 1, so D(2004, 3, 5) is the fifth of
// March. A date given without a time means midnight: security stores D(2004, 12, 31) and expects
// "2004-12-31 00:00:00" back. The parts are not range-checked here.
Variant D(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
    win::DateTime t;
    t.year = y, t.month = m, t.day = d, t.hour = hh, t.minute = mm, t.second = ss;
    return Variant::Date(t);
}
// Lets a row spell a blob as a braced list of bytes. Only stfiles reads a blob back, and B({4, 4})
// is then expected as "<2 bytes>", so the probes check the length of a stored blob but not its
// content.
Variant B(std::initializer_list<uint8_t> b) { return Variant::Blob(adodb::Bytes(b)); }

// Holds the probes in the order they run, all against one freshly created database. A table added
// to the schema needs a row here, or the comparison of names at the end of the test fails. Ids
// have to be free in that new database, since each insert must add exactly one row, and the key
// checks after the loop count on the rows for ztmsg, drfilehistory and setupdesk.
const std::vector<Probe>& Probes() {
    // Built on the first call and kept until the program ends, so the runs for both engines share
    // one list. It is const, so one run cannot change what the next one inserts.
    static const std::vector<Probe> probes = {
        // Organisation and rights
        {"users", "INSERT INTO users (UserId, FirstName, LastName, Pswd, LoginName, Email, Phone1, Phone2, Address, department, specialty, Priority) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
         {2, "张三", "", "$argon2id$v=19$m=65536,t=2,p=1$x$y", "ZhangSan", "z@example.cn", "010-1", "", "北京", 1, 0, 0},
         "SELECT FirstName FROM USERS WHERE loginname = ?", {"zhangsan"}, "张三"},
        {"department", "INSERT INTO department (id, name, pid) VALUES (?,?,?)", {2, "结构所", 1},
         "SELECT pid FROM Department WHERE NAME = ?", {"结构所"}, "1"},
        {"specialities", "INSERT INTO Specialities (ID, Name, symbol) VALUES (?,?,?)", {6, "Landscape", "LA"},
         "SELECT symbol FROM specialities WHERE name = ?", {"LANDSCAPE"}, "LA"},
        {"user_specialities", "INSERT INTO User_Specialities (USERID, SPECIALTY) VALUES (?,?)", {2, 2},
         "SELECT count(*) FROM user_specialities WHERE userid = ? AND Specialty = ?", {2, 2}, "1"},
        {"roles", "INSERT INTO roles (id, name, remark) VALUES (?,?,?)", {2, "设计人员", "designers"},
         "SELECT remark FROM ROLES WHERE name = ?", {"设计人员"}, "designers"},
        {"role_user", "INSERT INTO role_user (roleid, userid) VALUES (?,?)", {2, 2},
         "SELECT roleid FROM Role_User WHERE userid = ?", {2}, "2"},
        {"rights", "INSERT INTO rights (id, name, remark, pid) VALUES (?,?,?,?)", {5000, "Extra", "", 1001},
         "SELECT pid FROM Rights WHERE Name = ?", {"extra"}, "1001"},
        {"role_right", "INSERT INTO role_right (roleid, rightid) VALUES (?,?)", {2, 112},
         "SELECT rightid FROM ROLE_RIGHT WHERE roleid = ?", {2}, "112"},
        {"groups", "INSERT INTO groups (id, name, remark) VALUES (?,?,?)", {1, "Group A", "r"},
         "SELECT id FROM Groups WHERE name = ?", {"GROUP a"}, "1"},
        {"group_role", "insert into group_role(groupid,roleid) values(?,?)", {1, 2},
         "SELECT roleid FROM group_role WHERE groupid = ?", {1}, "2"},
        {"userrights", "INSERT INTO userrights (UserId, ActionId) VALUES (?,?)", {2, 1},
         "SELECT actionid FROM UserRights WHERE userid = ?", {2}, "1"},
        {"project_functions", "INSERT INTO project_functions (id, name) VALUES (?,?)", {300, "Other"},
         "SELECT name FROM Project_Functions WHERE id = ?", {300}, "Other"},
        {"project_rights", "INSERT INTO project_rights([pid],[userid],[funid]) VALUES(?,?,?)", {1, 2, 180},
         "SELECT funid FROM project_rights WHERE pid = ? AND userid = ?", {1, 2}, "180"},
        // Projects
        {"projects", "INSERT INTO projects (ID, Name, PrjNumber, PStatus, Manager, BeginTime, builderunit, organizer, type, charge, nocharge, uplevels, downlevels, upfloor, downfloor, uparea, downarea, marks, basetype, structtype, db_status, db_sn, prjChildNumber) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
         {1, "Tower B 塔楼", "P-01", 0, 1, D(2004, 3, 5), "建设单位", 2, 1, 0.0, 125000.5, 30, 2, 99.5, 8.25, 12000.75, 800.0, "", 1, 1, 0, "", "01"},
         "SELECT nocharge FROM PROJECTS WHERE name = ?", {"tower b 塔楼"}, "125000.50"},
        {"project_levels", "INSERT INTO project_levels (ccode, pcode, Name, flag) VALUES (?,?,?,?)", {1, 0, "Tower B 塔楼", 0},
         "SELECT ccode FROM Project_Levels WHERE name = ?", {"TOWER B 塔楼"}, "1"},
        {"projecttype", "INSERT INTO projecttype (ID, NAME) VALUES (?,?)", {1, "住宅"},
         "SELECT id FROM ProjectType WHERE name = ?", {"住宅"}, "1"},
        {"basetype", "INSERT INTO basetype (ID, NAME) VALUES (?,?)", {1, "桩基"},
         "SELECT name FROM BaseType WHERE id = ?", {1}, "桩基"},
        {"structtype", "INSERT INTO structtype (ID, NAME) VALUES (?,?)", {1, "框架"},
         "SELECT name FROM StructType WHERE id = ?", {1}, "框架"},
        {"wstage", "INSERT INTO WStage (ID, Name, AttrID, IsSpecsMapping) VALUES (?,?,?,?)", {9, "Plot", 0, 1},
         "SELECT attrid FROM wstage WHERE name = ?", {"PLOT"}, "0"},
        {"assign", "INSERT INTO assign (PID, UserID, WID, SPECIALTY, Remark) VALUES (?,?,?,?,?)", {1, 2, 1, 2, ""},
         "SELECT wid FROM Assign WHERE pid = ? AND userid = ?", {1, 2}, "1"},
        {"project_departments", "INSERT INTO Project_departments (pid, departmentid) VALUES (?,?)", {1, 2},
         "SELECT departmentid FROM project_departments WHERE pid = ?", {1}, "2"},
        {"project_account", "INSERT INTO project_account (id, pid, dtime, money, userid) VALUES (?,?,?,?,?)", {1, 1, D(2004, 3, 5), 12500.25, 1},
         "SELECT money FROM Project_Account WHERE id = ? AND pid = ?", {1, 1}, "12500.25"},
        {"plan_details", "INSERT INTO PLAN_DETAILS (ID, DPID, DESIGN_TASK, START_DATE, END_DATE, PERIOD, TASK_SPEC, TASK_LEADER, REMARKS) VALUES (?,?,?,?,?,?,?,?,?)",
         {1, 1, "方案", D(2004, 3, 5), D(2004, 4, 5), 31, "建筑", "张三", ""},
         "SELECT period FROM plan_details WHERE id = ? AND design_task = ?", {1, "方案"}, "31"},
        {"plan_summary", "INSERT INTO plan_summary (ID, DPID, TECHNIQUE, QUALITY_GOAL, EXAMINATOR, REMARKS, NOTIFY_DATE) VALUES (?,?,?,?,?,?,?)",
         {1, 1, "1,0,1", "优良", "李四", "", 3},
         "SELECT notify_date FROM PLAN_SUMMARY WHERE id = ? AND dpid = ?", {1, 1}, "3"},
        {"design_phase", "INSERT INTO design_phase (dpid, phase_name) VALUES (?,?)", {9, "方案深化"},
         "SELECT phase_name FROM Design_Phase WHERE dpid = ?", {9}, "方案深化"},
        {"doccatalogs", "INSERT INTO DocCatalogs (cid, pid, pcid, Name, Flag) VALUES (?,?,?,?,?)", {1, 1, 0, "Contracts", 1},
         "SELECT cid FROM doccatalogs WHERE name = ?", {"contracts"}, "1"},
        {"docfiles", "INSERT INTO DocFiles (FID, cid, Name, Created_By, Created_Date, filesize, fblob) VALUES (?,?,?,?,GETDATE(),?,?)", {1, 1, "plan.doc", 2, 3, B({1, 2, 3})},
         "SELECT filesize FROM docfiles WHERE name = ?", {"PLAN.DOC"}, "3"},
        // Drawings and versions
        {"drfiles", "INSERT INTO DrFiles (FID, Name, FileExt, FileType, ShelfType, PID, spec, WStage, LastVersion, Create_By, COwner, Create_Date, Modified_Date, srcfid, CADVersion, filestateID, paperstyleid, Englihtname, msgid) VALUES (?,?,?,?,?,?,?,?,?,?,?,GETDATE(),GETDATE(),?,?,?,?,?,?)",
         {1, "一层平面_1", "dxf", 0, 0, 1, 2, 1, 0, 2, 2, 1, "R15", 1, 6, "First floor", 1},
         "SELECT fid FROM DRFILES WHERE fileext = ? AND name = ?", {"DXF", "一层平面_1"}, "1"},
        {"drfilehistory", "INSERT INTO DrFileHistory (FID, Version, ActDate, CurrentUID, NextUID, WID, Comment, remark, dwgsize, filesize, security, OID, fblob) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
         {1, 0, D(2004, 3, 5, 10, 20, 30), 2, 3, 2, " ", "首版", "A1-0", 1024, 0, 0, B({4, 5})},
         "SELECT ActDate FROM drfilehistory WHERE fid = ? AND dwgsize = ?", {1, "a1-0"}, "2004-03-05 10:20:30"},
        {"drsrcfiles", "INSERT INTO DrSrcFiles (ID, updatedate, dbsvr_ip, filesize) VALUES (?,GETDATE(),?,?)", {1, "", 0},
         "SELECT filesize FROM DRSRCFILES WHERE id = ?", {1}, "0"},
        {"drattributes", "INSERT INTO DrAttributes (FID, SID, PID, A1, A7) VALUES (?,?,?,?,?)", {1, 1, 1, "Tower B 塔楼", "JS-01"},
         "SELECT fid FROM drattributes WHERE a7 = ?", {"js-01"}, "1"},
        {"drfilexref", "INSERT INTO DrFilexref (id, fid, version, type, filepath, filesize, flag, fblob) VALUES (?,?,?,?,?,?,?,?)", {1, 1, 0, "dxf", "xref\\axis.dxf", 12, 0, B({7})},
         "SELECT flag FROM drfilexref WHERE filepath = ?", {"XREF\\AXIS.DXF"}, "0"},
        {"drxrefoptimize", "INSERT INTO DrXrefOptimize (id, xrefid, fid, version, flag, name) VALUES (?,?,?,?,?,?)", {1, 1, 1, 0, 0, "axis"},
         "SELECT xrefid FROM drxrefoptimize WHERE name = ?", {"AXIS"}, "1"},
        {"drtempfiles", "INSERT INTO DrTempFiles (id, uid, pid, fname, created_date, srcfblob) VALUES (?,?,?,?,GETDATE(),?)", {1, 2, 1, "/home/z/plan.dwg", B({1})},
         "SELECT id FROM drtempfiles WHERE fname = ? AND uid = ? AND pid = ?", {"/HOME/Z/PLAN.DWG", 2, 1}, "1"},
        {"filestate", "INSERT INTO Filestate (fsname, filestateID, fsbz, flag) VALUES (?,?,?,?)", {"A1 加长", 6, "A1 加长", 1},
         "SELECT flag FROM filestate WHERE fsname = ?", {"a1 加长"}, "1"},
        {"security", "INSERT INTO security (fid, userid, flag, ctr_time) VALUES (?,?,?,?)", {1, 2, 1, D(2004, 12, 31)},
         "SELECT ctr_time FROM Security WHERE fid = ? AND userid = ?", {1, 2}, "2004-12-31 00:00:00"},
        {"batchprnstat", "INSERT INTO BatchPrnStat (FID, UID, PaperCount, PaperSize, PrinterName, PrintTime) VALUES (?,?,?,?,?,GETDATE())", {1, 2, 3, "A1 594x841", "HP DesignJet"},
         "SELECT papercount FROM batchprnstat WHERE printername = ?", {"hp designjet"}, "3"},
        {"papercost", "INSERT INTO PaperCost (ID, PaperType, Costing) VALUES (?,?,?)", {6, "A5", 0.5},
         "SELECT costing FROM papercost WHERE papertype = ?", {"a5"}, "0.5"},
        {"code_rule", "INSERT INTO code_rule (id, newvalue) VALUES (?,?)", {2, "0037"},
         "SELECT newvalue FROM Code_Rule WHERE id = ?", {2}, "0037"},
        {"doc4dwg", "INSERT INTO DOC4DWG (id, DOC_FID, DWG_FID, CREATED_DATE, DOC_TYPE) VALUES (?,?,?,GETDATE(),?)", {1, 2, 1, 0},
         "SELECT dwg_fid FROM doc4dwg WHERE doc_fid = ?", {2}, "1"},
        {"lenddwgfiles", "INSERT INTO LendDwgfiles (msgid, fid, userid) VALUES (?,?,?)", {1, 1, 2},
         "SELECT userid FROM lenddwgfiles WHERE msgid = ?", {1}, "2"},
        // Title-block templates and attributes
        {"attributes", "INSERT INTO Attributes (ID, Name, DValue, AType, Required, Length) VALUES (?,?,?,?,?,?)", {19, "Sheet", "Not defined", 3, 0, 50},
         "SELECT id FROM ATTRIBUTES WHERE name = ?", {"SHEET"}, "19"},
        {"specialty_details", "INSERT INTO Specialty_details (id, specialty, aid, name, flag) VALUES (?,?,?,?,?)", {1, 0, 6, "建施", 1},
         "SELECT aid FROM specialty_details WHERE name = ?", {"建施"}, "6"},
        {"stemplates", "INSERT INTO STemplates (sid, sname, Description, tag, sfid, pid) VALUES (?,?,?,?,?,?)", {1, "Standard A", "", 0, 1, Variant::Null()},
         "SELECT sfid FROM stemplates WHERE sname = ?", {"standard a"}, "1"},
        {"stattribute", "INSERT INTO STAttribute (SID, AID, Handle, DValue) VALUES (?,?,?,?)", {1, 5, 12, " "},
         "SELECT handle FROM StAttribute WHERE sid = ? AND aid = ?", {1, 5}, "12"},
        {"stfiles", "INSERT INTO STFiles (ID, SStp0, spt0, lstp4, lpt4) VALUES (?,?,?,?,?)", {1, B({1}), B({2}), B({3}), B({4, 4})},
         "SELECT lpt4 FROM stfiles WHERE id = ?", {1}, "<2 bytes>"},
        {"stconfig", "INSERT INTO stConfig (id, sfid, dwgFlag, stLeft, stRight, stTop, stBottom, stInside, stOutside, stPosition, sttexttype) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
         {1, 1, 0, 2500, 1000, 1000, 1000, 100, 0, 1, 0},
         "SELECT stleft FROM STConfig WHERE dwgflag = ? AND sfid = ?", {0, 1}, "2500"},
        {"companyname", "INSERT INTO CompanyName (Id, CompanyName, StampId) VALUES (?,?,?)", {1, "某设计院", 1},
         "SELECT id FROM companyname WHERE stampid = ?", {1}, "1"},
        {"dwgliststamp", "INSERT INTO DwgListStamp (id, Name, Remark, recordNum, recordhight, pageNum) VALUES (?,?,?,?,?,?)", {1, "模板1", "", 20, 7.46, 1},
         "SELECT recordhight FROM dwgliststamp WHERE name = ?", {"模板1"}, "7.46"},
        {"dwglistdrawdata", "INSERT INTO DwgListDrawData (id, StampID, ObjType, ObjData, ObjValueId) VALUES (?,?,?,?,?)", {1, 1, "AcDbText", "label^^图号", -7},
         "SELECT objvalueid FROM dwglistdrawdata WHERE stampid = ?", {1}, "-7"},
        {"dwgliststampatt", "INSERT INTO dwgListStampAtt (id, name, DwgRcd) VALUES (?,?,?)", {60, "Sheet No", 1},
         "SELECT dwgrcd FROM DWGLISTSTAMPATT WHERE name = ?", {"sheet no"}, "1"},
        {"oldstamp", "INSERT INTO OLDSTAMP (id, Name, STAMP_SIZE, CREATE_DATE, xorigin, yorigin, XDIST, YDIST, Remarks, SCALE, FRAME_IS_PLINE, ATTRNAME_IS_EXPLODED, MIN_ATTR_NUMBER) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
         {1, "Old A1", 1, "2004年3月5日", 10.5, 20.25, 180.0, 50.0, "", 100.0, 1, 0, 3},
         "SELECT create_date FROM oldstamp WHERE name = ?", {"OLD A1"}, "2004年3月5日"},
        {"oldstattributes", "INSERT INTO OLDSTATTRIBUTES (ID, OID, AID, ATTRI_NAME, ATTRI_NAME_X1, ATTRI_NAME_Y1, ATTRI_NAME_X2, ATTRI_NAME_Y2, ATTRI_VALUE_X1, ATTRI_VALUE_Y1, ATTRI_VALUE_X2, ATTRI_VALUE_Y2, IS_PROJ_KEY, IS_STAMP_KEY) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
         {1, 1, 7, "图号", 0.0, 0.0, 10.0, 5.0, 10.0, 0.0, 40.0, 5.0, 0, 1},
         "SELECT attri_value_x2 FROM oldstattributes WHERE oid = ?", {1}, "40"},
        // Messages and check/review: the notice writers' values "..., 0, 1" go to delflag and zu_type
        {"ztmsg", "INSERT INTO ztMsg (msgid, subject, suid, msg, zu_time, delflag, zu_type) VALUES (?,?,?,?,GETDATE(),?,?)", {1, "校审图档更新", 2, "用户：张三更新了一层平面_1,请及时更新。", 0, 1},
         "SELECT delflag FROM ZTMSG WHERE subject = ? AND zu_type = 1", {"校审图档更新"}, "0"},
        {"ztmsg_files", "INSERT INTO ztMsg_files (id, msgid, filename) VALUES (?,?,?)", {2, 1, "notes.txt"},
         "SELECT msgid FROM ztmsg_files WHERE filename = ?", {"NOTES.TXT"}, "1"},
        {"groupmsgtab", "INSERT INTO groupmsgtab (msgid, uid, treated, delflag) VALUES (?,?,?,?)", {1, 3, 0, 0},
         "SELECT backflag FROM GroupMsgTab WHERE msgid = ? AND uid = ?", {1, 3}, "0"},
        {"intermsg", "INSERT INTO intermsg (id, pid, srcuid, sendtime, ztmsg) VALUES (?,?,?,GETDATE(),?)", {1, 1, 2, 1},
         "SELECT ztmsg FROM InterMsg WHERE id = ? AND remark IS NULL", {1}, "1"},
        {"intermsg_dests", "INSERT INTO intermsg_dests (id, msgid, destuid, treated) VALUES (?,?,?,?)", {1, 1, 3, 0},
         "SELECT destuid FROM intermsg_dests WHERE msgid = ?", {1}, "3"},
        {"intermsg_files", "INSERT INTO intermsg_files (id, msgid, filename, filetype, fileid, flag) VALUES (?,?,?,?,?,?)", {1, 1, "plan", "dxf", 1, 2},
         "SELECT fileid FROM intermsg_files WHERE filetype = ?", {"DXF"}, "1"},
        {"auditxref", "INSERT INTO auditxref (id, fid, userid, required, filename, audittime) VALUES (?,?,?,?,?,GETDATE())", {1, 1, 3, 9, "校对_一层平面"},
         "SELECT required FROM AuditXref WHERE filename = ?", {"校对_一层平面"}, "9"},
        {"auditrecord", "INSERT INTO auditrecord (id, auditxrefid, auditcontent, modifytime) VALUES (?,?,?,?)", {1, 1, "轴线标注有误", "2004-03-05 10:20:30"},
         "SELECT modifytime FROM auditrecord WHERE auditxrefid = ?", {1}, "2004-03-05 10:20:30"},
        {"relationxrefuser", "INSERT INTO relationxrefuser (id, fileid, fileflag, updateflag, userid, note) VALUES (?,?,?,?,?,NULL)", {1, 1, 0, 0, 2},
         "SELECT updateflag FROM RelationXrefUser WHERE fileid = ? AND userid = ?", {1, 2}, "0"},
        {"mcontenttype", "INSERT INTO mcontenttype (id, typename, remark) VALUES (?,?,?)", {1, "Dimensions", "无备注"},
         "SELECT id FROM MContentType WHERE typename = ?", {"dimensions"}, "1"},
        {"modifycontent", "INSERT INTO modifycontent (id, contents, contenttype, remark) VALUES (?,?,?,?)", {1, "尺寸缺失", 1, "无备注"},
         "SELECT contents FROM ModifyContent WHERE ContentType = ?", {1}, "尺寸缺失"},
        // Bookshelf
        {"books", "INSERT INTO books (id, name, type, usedcount, remark, spec, fimport_time, create_time, modify_time, filesize) VALUES (?,?,?,?,?,?,GETDATE(),?,?,?)",
         {1, "Plan.dwg", 0, 2, "", 2, D(2004, 3, 15), D(2004, 3, 16), 12},
         "SELECT usedcount FROM Books WHERE name = ?", {"plan.DWG"}, "2"},
        {"ztcategory", "INSERT INTO ztCategory (cid, pid, category, type, uid) VALUES (?,?,?,?,?)", {1, 0, "新建分类1", 2, 2},
         "SELECT type FROM ZTCATEGORY WHERE category = ?", {"新建分类1"}, "2"},
        {"ztcatsbooks", "INSERT INTO ztCatsBooks (cid, bid) VALUES (?,?)", {1, 1},
         "SELECT bid FROM ztcatsbooks WHERE cid = ?", {1}, "1"},
        {"userbooks", "INSERT INTO userbooks (uid, bid) VALUES (?,?)", {2, 1},
         "SELECT count(*) FROM UserBooks WHERE uid = ? AND bid = ? AND id IS NULL", {2, 1}, "1"},
        // Layers and reference drawings
        {"xr_layertype", "INSERT INTO XR_LayerType (id, Name, Remark) VALUES (?,?,?)", {1, "建筑", "无备注"},
         "SELECT id FROM xr_layertype WHERE name = ?", {"建筑"}, "1"},
        {"xr_layermanager", "INSERT INTO XR_LayerManager (id, LayerName, LayerType, LayerColor, Remark) VALUES (?,?,?,?,?)", {1, "A-WALL", 1, 7, "无备注"},
         "SELECT layercolor FROM xr_layermanager WHERE layername = ? AND layertype = ?", {"a-wall", 1}, "7"},
        {"xr_gist", "INSERT INTO XR_Gist (Id, Name, Number) VALUES (?,?,?)", {2, "Hatches", "XG000001"},
         "SELECT number FROM xr_gist WHERE name = ?", {"HATCHES"}, "XG000001"},
        {"xr_xrefdelgistid", "INSERT INTO XR_XrefDelGistId (Id, XrefId, XrefVersion, GistId) VALUES (?,?,?,?)", {1, 1, 0, 2},
         "SELECT gistid FROM xr_xrefdelgistid WHERE xrefid = ? AND xrefversion = ?", {1, 0}, "2"},
        {"xr_cadxref", "INSERT INTO XR_CADXref (Id, Version, Name, InsertPntX, InsertPntY, Pid, RegionId, SpecId) VALUES (?,?,?,?,?,?,?,?)", {1, 0, "Grid", 10.125, 20.5, 1, 1, 2},
         "SELECT insertpntx FROM xr_cadxref WHERE name = ? AND version = 0", {"GRID"}, "10.125"},
        {"xr_region", "INSERT INTO XR_region (id, pid, regionname, InsertPntNumber, InsertPntX, InsertPntY, ParentId) VALUES (?,?,?,?,?,?,?)", {1, 1, "North", "P1", 0.0, 0.0, 0},
         "SELECT insertpntnumber FROM XR_REGION WHERE regionname = ?", {"north"}, "P1"},
        {"xr_xreflayermanager", "INSERT INTO XR_XrefLayerManager (Id, XrefId, XrefVersion, LayerName, LayerType) VALUES (?,?,?,?,?)", {1, 1, 0, "A-WALL", 1},
         "SELECT layertype FROM xr_xreflayermanager WHERE layername = ?", {"a-wall"}, "1"},
        // Settings and logs
        {"setupdesk", "insert into Setupdesk(zusys_name,zusys_value) values(?,?)", {"Probe Key", "01"},
         "SELECT zusys_value FROM SETUPDESK WHERE zusys_name = ?", {"probe key"}, "01"},
        {"zunro_log", "INSERT INTO zunro_log (ID, Operator_name, Operate, State, Type, ProjName) VALUES (?,?,?,?,?,?)", {1, "系统管理员", "登录", "成功", 0, ""},
         "SELECT count(*) FROM Zunro_Log WHERE operate = ? AND op_time IS NOT NULL", {"登录"}, "1"},
        {"pathtab", "INSERT INTO pathtab (pathid, cwdpath, zu_type) VALUES (?,?,?)", {1, "/opt/zunro", 0},
         "SELECT zu_type FROM PathTab WHERE cwdpath = ?", {"/OPT/ZUNRO"}, "0"},
        {"dbconfig", "INSERT INTO dbconfig (id, serverip, servername, remark) VALUES (?,?,?,?)", {1, "srv2", "Server Two", ""},
         "SELECT id FROM DbConfig WHERE servername = ?", {"server two"}, "1"},
    };
    // Handing out a reference is sound because the vector is static; a local one would be gone by
    // the time the test loops over it.
    return probes;
}

// Adds nothing to the engine fixture but a suite name of its own, which the test and the
// instantiation below share. No check for a skipped engine is needed here, unlike in a fixture
// that does further work in SetUp: googletest does not run the test body once SetUp has skipped.
class ProbeTest : public st::EngineTest {};

// Works in three steps that build on each other: the loop writes and reads a row in each probed
// table, the live table list is compared with the names probed, and a few inserts that break the
// keys must then be refused. The last step reuses rows left by the first, so the order matters.
TEST_P(ProbeTest, EveryTableTakesTheRowsTheSystemWrites) {
    // Creates the database that everything below works on, so each engine's run starts without
    // rows from the other tests' inserts.
    auto r = place_->initdb({}, "probe-pw");
    // An ASSERT, not an EXPECT: it leaves the test at once, because without a database every later
    // check would fail for the same reason. The output of the command is added to the failure
    // message.
    ASSERT_EQ(r.rc, 0) << r.output;
    auto c = place_->open(place_->catalog());

    // Collects the names for the comparison after the loop. Being a set, it drops duplicates, so
    // two probes for one table pass as one and only a table without any probe shows up.
    std::set<std::string> probed;
    for (const auto& p : Probes()) {
        // Puts the table's name on each failure reported in this round; without it the messages
        // would all point at the same two lines. The trace ends with the round.
        SCOPED_TRACE(p.table);
        // Recorded before the statements run, so a table whose probe fails still counts as
        // covered. The comparison of names then reports only missing or misnamed probes and does
        // not repeat the failure.
        probed.insert(p.table);
        // The try block sits inside the loop so that a refused statement costs only its own table;
        // the remaining probes still run and one run shows every table that is broken.
        try {
            // The returned count of affected rows must be 1. A wrong count is noted without
            // stopping, and the select still runs; a database error throws instead and skips the
            // select.
            EXPECT_EQ(c->Execute(p.insert, p.values), 1);
            // Comparing as text lets one expect field serve numbers, dates, strings and blobs
            // alike. For drfilehistory the key "a1-0" has to find the row stored with "A1-0", and
            // its ActDate has to read "2004-03-05 10:20:30".
            EXPECT_EQ(AsText(st::Scalar(c, p.select, p.keys)), p.expect);
        } catch (const adodb::ComError& e) {
            // Marks the test as failed with the database's own message and carries on with the
            // next probe. Only ComError is handled; an exception of another type leaves the loop
            // and ends the test.
            ADD_FAILURE() << e.Description();
        }
    }

    // Every table of the schema has its probe, and every probe its table.
    std::set<std::string> tables;
    // The names come from the database just created, not from a second list kept in the test, so a
    // change to the schema is noticed here by itself.
    auto rs = adodb::Recordset::Create();
    // The query for the table list depends on the engine, so it is asked for by engine. Either
    // form has to give the table's name in a column called "name", which the loop below reads.
    rs->Open(adodb::sql::ListTables(c->GetEngine()), c);
    // The end is tested before the first read, so an empty list is not read past its end; it
    // leaves the set empty and the comparison below fails.
    for (; !rs->adoEOF(); rs->MoveNext()) tables.insert(rs->Fields("name").Value().AsStr());
    rs->Close();
    // The freeze's own table carries a transaction's pass, never a row of the system's.
    tables.erase(dataaccess::kFreezePassTable);
    // Equality checks both directions: a table without a probe is left over on one side, a probe
    // for a table that is gone or misspelled on the other. The comparison minds case. The erase
    // above does nothing if its name is absent, so this does not prove that the freeze's table
    // exists.
    EXPECT_EQ(tables, probed);

    // Declared keys refuse a second row with the same id instead of keeping both.
    EXPECT_THROW(c->Execute("INSERT INTO ztmsg (msgid, subject) VALUES (1, 'again')"), adodb::ComError);
    // Repeats the pair fid 1, version 0 that the loop stored, so it relies on the drfilehistory
    // probe having kept its row.
    EXPECT_THROW(c->Execute("INSERT INTO drfilehistory (fid, version) VALUES (1, 0)"), adodb::ComError);
    // The loop stored this name as "Probe Key". The refusal shows that the key ignores case just
    // as the lookups do, so two settings cannot differ by case alone.
    EXPECT_THROW(c->Execute("INSERT INTO setupdesk (zusys_name) VALUES ('PROBE KEY')"), adodb::ComError);
    // A missing id is refused, not filled in.
    EXPECT_THROW(c->Execute("INSERT INTO users (loginname) VALUES ('nobody')"), adodb::ComError);
    // Reached even when checks above have failed, because the EXPECT macros do not leave the test;
    // the only ASSERT comes before the connection is opened.
    c->Close();
}

// A TEST_P body runs only for the parameters its suite is instantiated with, so this line is what
// makes the test run on the engines. It has to name the same fixture class as the TEST_P above.
ZT_INSTANTIATE_ENGINES(ProbeTest);

}  // namespace
