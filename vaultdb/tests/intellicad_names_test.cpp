// The names the IntelliCAD module binds, through the loaded library on both
// engines: both spellings resolve (one address where they are one function,
// no third spelling), the entries of their own take the module's argument
// lists, and the check-in entries write what the module relies on.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "checkin_support.h"
#include "frame_support.h"
#include "testing/fixtures.h"
#include "ui/test_driver.h"
#include "win/registry.h"

namespace {

// A row may hold the same text twice, as readDwgBox does; it still tests that the name resolves,
// and the address comparison then holds by itself.
struct Spelling {
    const char* bound;   // as the module's library names it
    const char* module;  // as the module's own binding table names it
};
// Every name of the two tables, one row each, in the order of the library's table.
const Spelling kNames[] = {
    {"getProjIDList", "GetProjIDList"}, {"getAttributes", "GetAttributes"},
    {"getCellAttributeName", "GetCellAttributeName"}, {"getBarCodeString", "GetBarCodeString"},
    {"readFileFromSTFiles", "readFileFromSTFiles"}, {"getStconfig", "GetStconfig"},
    {"readDwgBox", "readDwgBox"}, {"getPidBySid", "GetPidBySid"}, {"getSrcFidByFid", "GetSrcFidByFid"},
    {"GetPrjStatus", "GetPrjStatus"}, {"checkUIDinPrj", "checkUIDinPrj"},
    {"createDrSrcFile", "createDrSrcFile"}, {"isThisFidExistIndrfiles", "isThisFidExistIndrfiles"},
    {"getDwgSizeID", "getDwgSizeID"}, {"createDrFileAndHistoryFile", "createDrFileAndHistoryFile"},
    {"fileToDB", "fileToDB"}, {"getVersionFromFileHistory", "getVersionFromFileHistory"},
    {"writeFileToDb", "writeFileToDb"}, {"upDateOrInsertXrefRecord", "upDateOrInsertXrefRecord"},
    {"upDateDrfileAndDrattAndDrhis", "upDateDrfileAndDrattAndDrhis"},
    {"getRefCompanyName", "GetRefCompanyName"}, {"getDefaultStampId", "getDefaultStampId"},
    {"getParentProject", "getParentProject"}, {"getSpecialName", "GetSpecialName"},
    {"getAttributesIDByRequired", "getAttributesIDByRequired"}, {"getDwgPaperlist", "getDwgPaperlist"},
    {"getDwgList", "getDwgList"}, {"hasShowPrj", "hasShowPrj"},
    {"getRoleUserNameByPSR", "getRoleUserNameByPSR"}, {"getNeedName", "GetNeedName"},
    {"getOneStampList", "getOneStampList"}, {"getPprjName", "GetPprjName"},
    {"getCustomerName", "getCustomerName"}, {"getFidAttStr", "GetFidAttStr"},
    {"getAllStampList", "getAllStampList"}, {"deleteDrawParamFromDB", "deleteDrawParamFromDB"},
    {"modifyDwgListStamp", "ModifyDwgListStamp"}, {"getDwgListAtt", "GetDwgListAtt"},
    {"getListAtts", "getListAtts"}, {"getListAttsFromAttributeTab", "getListAttsFromAttributeTab"},
    {"writeDrawParamToDB", "writeDrawParamToDB"}, {"writeDWGToDB", "writeDWGToDB"},
    {"deleteDrawParamFromDBP", "deleteDrawParamFromDBP"}, {"getCategory", "GetCategory"},
    {"hadBookName", "hadBookName"}, {"InserTotBooksShelf", "InserTotBooksShelf"},
    {"getLayername", "getLayername"}, {"getlayinfo", "getlayinfo"}, {"getlayerlist", "getlayerlist"},
    {"getRequiredAndName", "GetRequiredAndName"}, {"getDrattributeDrvalue", "getDrattributeDrvalue"},
    {"getMyAuditDwgList", "GetMyAuditDwgList"}, {"checkAuditedBefor", "CheckAuditedBefor"},
    {"readXrefFromDb", "ReadXrefFromDb"}, {"getAuditContentType", "GetAuditContentType"},
    {"getAuditContentStrArray", "GetAuditContentStrArray"}, {"getConfigInfo", "GetConfigInfo"},
    {"setConfigInfo", "SetConfigInfo"}, {"getAuditFidByDrfid", "GetAuditFidByDrfid"},
    {"getFidByAuditXrefId", "GetFidByAuditXrefId"}, {"judgeForDesProfCheck", "JudgeForDesProfCheck"},
    {"getFilenameAndTime", "GetFilenameAndTime"}, {"deleteRelationXref", "DeleteRelationXref"},
    {"insertFlieToDataBase", "InsertFlieToDataBase"}, {"getTongBuInfo", "GetTongBuInfo"},
    {"updateRelationXrefUser", "UpdateRelationXrefUser"}, {"getStrakvelRefshData", "GetStrakvelRefshData"},
    {"getAlldepartments", "getAlldepartments"}, {"getAllSpecial", "getAllSpecial"},
    {"getAllUsers", "getAllUsers"}, {"getAllJoinUsers", "GetAllJoinUsers"}, {"getSpecUsers", "getSpecUsers"},
    {"getDepartmentUsers", "getDepartmentUsers"},
    {"getUsersOfSpecAndDepartment", "getUsersOfSpecAndDepartment"}, {"getSpecJoinUsers", "GetSpecJoinUsers"},
    {"getDepartmentJoinUsers", "GetDepartmentJoinUsers"},
    {"getJoinUsersOfSpecAndDepartment", "GetJoinUsersOfSpecAndDepartment"}, {"sendZmsg", "SendZmsg"},
    {"get16OR32bitRandID", "get16OR32bitRandID"}, {"getMyChildProjects", "GetMyChildProjects"},
    {"getUserInformation", "getUserInformation"}, {"readRegistryStringValue", "readRegistryStringValue"},
    {"readUID", "ReadUID"}, {"getZTempPath", "GetZTempPath"}, {"readSetupdeskValue", "ReadSetupdeskValue"},
    {"readSetupdeskIntValue", "ReadSetupdeskIntValue"}, {"getNewTableID", "getNewTableID"},
    {"readSpecial", "readSpecial"}, {"getServerTimeStr", "GetServerTimeStr"},
    {"trimZeroToStr", "trimZeroToStr"}, {"getServerTime", "GetServerTime"}, {"composeFile", "ComposeFile"},
    {"getXrefFiles", "getXrefFiles"}, {"isDatabaseConnect", "isDatabaseConnect"},
};

// Entries with an argument list of their own beside the export of the other spelling.
bool ownEntry(const std::string& name) { return name == "readUID" || name == "getPidBySid"; }

// Adds to the check-in fixture the one thing these tests share, a frame entry in the form the
// module hands over. Each test runs once per engine through the instantiation at the end.
class IntelliCadNames : public vt::CheckinTest {
protected:
    // The module's entry of a stored drawing's frame checked in again, on an A3-1 sheet.
    vaultdb::FrameEntry storedEntry(const std::string& number) const {
        // The attributes are copied from the same frame() that fileToDB stores, so an entry for
        // D-9 differs from a stored D-1 by what frame() makes of the number. The paper code 31 is
        // what the history row later shows as A3-1.
        vaultdb::FrameEntry entry;
        entry.projectKey = "1";
        entry.templateId = 3;
        entry.paperCode = "31";
        for (const auto& a : frame(number).attrs)
            entry.attributes.push_back({a.aid, a.handle, a.required, a.name, a.value});
        return entry;
    }
};

TEST_P(IntelliCadNames, BothSpellingsResolveAndNoThirdOne) {
    for (const auto& n : kNames) {
        SCOPED_TRACE(n.bound);
        void* bound = lib().symbol(n.bound);
        void* module = lib().symbol(n.module);
        ASSERT_NE(bound, nullptr);
        ASSERT_NE(module, nullptr);
        // readUID and getPidBySid must differ from ReadUID and GetPidBySid: the two spellings take
        // different arguments, so a shared address would call one with the other's list.
        if (ownEntry(n.bound))
            EXPECT_NE(bound, module);
        else
            EXPECT_EQ(bound, module) << "one function under both spellings";
        // All capitals and all small letters stand for the third spelling: getProjIDList is tried
        // as GETPROJIDLIST and getprojidlist, and neither may resolve.
        for (auto change : {::toupper, ::tolower}) {
            std::string third = n.bound;
            // The cast to unsigned char keeps the argument in the range the C character functions
            // accept.
            for (char& c : third) c = static_cast<char>(change(static_cast<unsigned char>(c)));
            bool known = false;
            // A changed spelling can be a real name: getlayinfo in small letters is itself. Such
            // hits are looked up in both columns and left out of the check.
            for (const auto& m : kNames) known = known || third == m.bound || third == m.module;
            if (!known) {
                EXPECT_EQ(lib().symbol(third.c_str()), nullptr) << third;
            }
        }
    }
}

TEST_P(IntelliCadNames, UserAndSpecialityAsText) {
    auto readUid = VT_BIND(lib(), readUID);
    auto readSpecial = VT_BIND(lib(), readSpecial);
    exec("insert into users (userid, firstname, loginname, specialty) values (17, '张三', 'zhang', 0)");
    // The stored text has to name a row of users. Of the five cases 17 alone does, through the row
    // inserted above; no value, an empty one, the unknown 18 and the non-number abc all give an
    // empty text.
    struct Case {
        const char* stored;  // nullptr: no value
        const char* uid;
    } cases[] = {{nullptr, ""}, {"", ""}, {"17", "17"}, {"18", ""}, {"abc", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        if (c.stored) {
            win::reg::SetString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\UID", "", c.stored);
        } else {
            // The case without a value needs the key gone, whatever an earlier test or the fixture
            // left there.
            win::reg::DeleteKey(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\UID");
        }
        // A fresh string for each case, so a uid from the case before cannot satisfy the check.
        std::string uid;
        // The return follows the text: 1 where a uid is expected, 0 where the text stays empty.
        EXPECT_EQ(readUid(uid), *c.uid ? 1 : 0);
        EXPECT_EQ(uid, c.uid);
    }
    std::string uid = "17", login, name;
    EXPECT_EQ(VT_BIND(lib(), getUserInformation)(uid, login, name, 0), 1);
    EXPECT_EQ(name, "张三");
    uid = "x";
    // Cleared because the first call filled it; otherwise the old name would be mistaken for an
    // answer about the unknown user x.
    name.clear();
    EXPECT_EQ(VT_BIND(lib(), getUserInformation)(uid, login, name, 0), 0);
    EXPECT_EQ(name, "");

    // Filled beforehand so that the untouched case can be told from one that writes an empty text.
    std::string speciality = "kept";
    win::reg::DeleteKey(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\specialty");
    readSpecial(speciality);
    EXPECT_EQ(speciality, "kept") << "a missing value leaves the text";
    win::reg::SetString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\specialty", "", "  ");
    readSpecial(speciality);
    EXPECT_EQ(speciality, "  ") << "blanks come as they are; the module trims them";
}

TEST_P(IntelliCadNames, ListsOfTheReceiverDialog) {
    exec("delete from specialities");
    // Inserted as 3, 1, 2 and expected with 1 in front and 3 at the end, so a list in insertion
    // order would fail.
    exec("insert into specialities (id, name) values (3, '给排水'), (1, '建筑'), (2, '结构')");
    std::vector<vaultdb::TextPairItem> specials;
    const int r = VT_BIND(lib(), getAllSpecial)(specials);
    // Just the low byte of the result is tested, here and for the other lists of this test; the
    // upper bytes are not relied on.
    EXPECT_NE(r & 0xff, 0);
    ASSERT_EQ(specials.size(), 3u);
    EXPECT_EQ(specials[0].second, "建筑");
    EXPECT_EQ(specials[2].first, "给排水") << "the user lists select by the speciality's name";

    exec("delete from department");
    exec("insert into department (id, name, pid) values (5, '一所', 0), (7, '二所', 5)");
    std::vector<vaultdb::TextPairItem> departments;
    EXPECT_NE(VT_BIND(lib(), getAlldepartments)(departments) & 0xff, 0);
    ASSERT_EQ(departments.size(), 2u);
    // Departments carry the id as text in first and the name in second, unlike the specialities
    // above, where first holds a name too.
    EXPECT_EQ(departments[1].first, "7");
    EXPECT_EQ(departments[1].second, "二所");

    exec("delete from xr_layertype");
    exec("insert into xr_layertype (id, name, remark) values (1, 'B', ''), (2, 'A', 'x')");
    // getLayername and getlayname are separate calls that must agree, name by name, in both
    // directions of sorting. The sizes are asserted first, since the loop indexes both lists by
    // the length of one.
    for (bool ascending : {true, false}) {
        std::vector<vaultdb::LayerTypeItem> a, b;
        EXPECT_NE(VT_BIND(lib(), getLayername)(a, ascending, false) & 0xff, 0);
        VT_BIND(lib(), getlayname)(b, ascending, false);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].name, b[i].name);
    }
}

TEST_P(IntelliCadNames, SheetSizeNumbers) {
    auto size = VT_BIND(lib(), getDwgSizeID);
    // Read the number as format and extension: 594 by 1682 gives 14, listed as format 1, extension
    // 4. Small deviations are accepted, 210.4 by 296.6 still being 40. Sides in the wrong order
    // are not swapped, so 1189 by 841 gives 58, the number for each size here that fits no sheet.
    struct Case {
        double shortSide, longSide;
        int number;
    } cases[] = {{841, 1189, 0},  {841, 1783, 3},  {594, 841, 10},   {594, 1682, 14}, {420, 594, 20},
                 {297, 630, 31},  {210, 297, 40},  {210.4, 296.6, 40}, {1189, 841, 58}, {500, 700, 58},
                 {0, 0, 58},      {-1, 297, 58}};
    for (const auto& c : cases)
        EXPECT_EQ(size(c.shortSide, c.longSide), c.number) << c.shortSide << " x " << c.longSide;
    std::vector<std::string> codes;
    // The return equals the length of the list, which is empty before the call. The codes run from
    // A0-0 to cust, the entry for a size of its own.
    const int listed = VT_BIND(lib(), getDwgPaperlist)(codes);
    EXPECT_EQ(listed, static_cast<int>(codes.size()));
    EXPECT_EQ(codes.front(), "A0-0");
    EXPECT_EQ(codes.back(), "cust");
}

TEST_P(IntelliCadNames, TemplateProjectIntoAnInteger) {
    exec("insert into stemplates (sid, pid) values (3, 12)");
    int pid = 0;
    VT_BIND(lib(), getPidBySid)(3, &pid);
    EXPECT_EQ(pid, 12);
    // The same variable is used again on purpose: it holds 12, so -1 shows that a template without
    // a row overwrites the caller's integer instead of leaving it.
    VT_BIND(lib(), getPidBySid)(99, &pid);
    EXPECT_EQ(pid, -1);
}

TEST_P(IntelliCadNames, NewDrawingCarriesItsFirstVersionInOneTransaction) {
    const int fid = fileToDB(frame("D-1"), 2, 0, "2004", nullptr);
    ASSERT_GT(fid, 0);
    const std::string f = std::to_string(fid);
    // The history row exists although no file has been written yet; creating the drawing alone
    // makes version 0, with the frame's sheet size and the user.
    EXPECT_EQ(column("select dwgsize from drfilehistory where version = 0 and fid = " + f),
              std::vector<std::string>{"A2-3"});
    EXPECT_EQ(column("select currentuid from drfilehistory where fid = " + f), std::vector<std::string>{"1"});
    // The history row refused: no drawing row stays either.
    const auto before = snapshot();
    // From here the database refuses inserts into drfilehistory, so the drawing's own row may be
    // written but its first version cannot. The call has to report -1 and the snapshot has to
    // match the one taken before.
    catalog().refuse("zt_refuse_write", "INSERT", "drfilehistory");
    EXPECT_EQ(fileToDB(frame("D-2"), 2, 0, "2004", nullptr), -1);
    catalog().dropTrigger("zt_refuse_write", "drfilehistory");
    EXPECT_EQ(snapshot(), before);
}

TEST_P(IntelliCadNames, FilesOfACheckInByKind) {
    // The first argument picks what is stored: 1 a frame's file, 2 the source drawing, 3 the
    // packed references. The second is the id that goes with it, fid for kind 1 and src for the
    // other two.
    auto write = VT_BIND(lib(), writeFileToDb);
    const int src = VT_BIND(lib(), createDrSrcFile)("1", "1", "-1");
    ASSERT_GT(src, 0);
    const int fid = fileToDB(frame("D-1"), 2, src, "2004", nullptr);
    ASSERT_GT(fid, 0);
    const auto before = snapshot();
    EXPECT_EQ(write(3, src, "", 0, "1", 0, 1), 1) << "nothing packed: nothing to store";
    EXPECT_EQ(snapshot(), before);

    EXPECT_EQ(write(2, src, sourceFile(), 3, "1", 0, 1), 1);
    EXPECT_EQ(storedSource(src, false), vt::kSourceContent);
    // The sixth argument is the version. Creating the drawing made version 0 alone, so a file for
    // version 1 has no row to go into and the call answers 0; the same file for version 0 is
    // stored.
    EXPECT_EQ(write(1, fid, frameFile(0), 1, "1", 1, 0), 0) << "no version 1 yet";
    EXPECT_EQ(write(1, fid, frameFile(0), 1, "1", 0, 0), 1);
    EXPECT_EQ(storedVersion(fid, 0, false), frameContent(0));
    EXPECT_EQ(write(3, src, refFile(), 1, "1", 0, 1), 1);
    EXPECT_EQ(column("select count(*) from drfilexref where fid = " + std::to_string(src)),
              std::vector<std::string>{"1"});
    // A kind outside the three above is turned down with 0, even with a valid id and file.
    EXPECT_EQ(write(9, fid, frameFile(0), 1, "1", 0, 0), 0);
}

TEST_P(IntelliCadNames, StoredDrawingCheckedInAgain) {
    const int fid = fileToDB(frame("D-1"), 2, 0, "2004", nullptr);
    ASSERT_GT(fid, 0);
    const std::string f = std::to_string(fid);
    // Another number than the stored D-1, so that a7 reading D-9 afterwards proves the attributes
    // were replaced along with the new version.
    const vaultdb::FrameEntry entry = storedEntry("D-9");
    auto again = VT_BIND(lib(), upDateDrfileAndDrattAndDrhis);
    // The third argument is the version and the fourth says whether it is there already: 0 adds
    // the row, 1 rewrites it.
    EXPECT_EQ(again(fid, 0, 1, 0, "1", entry), 1);
    EXPECT_EQ(column("select dwgsize from drfilehistory where version = 1 and fid = " + f),
              std::vector<std::string>{"A3-1"});
    EXPECT_EQ(column("select a7 from drattributes where fid = " + f), std::vector<std::string>{"D-9"});
    EXPECT_EQ(column("select lastversion from drfiles where fid = " + f), std::vector<std::string>{"1"});
    EXPECT_EQ(again(fid, 0, 1, 1, "1", entry), 1) << "the version rewritten";
    // Two rows, versions 0 and 1: the rewriting call added none.
    EXPECT_EQ(column("select count(*) from drfilehistory where fid = " + f), std::vector<std::string>{"2"});
    EXPECT_EQ(again(fid, 0, 2, 0, "", entry), -1) << "no user";
}

// A version another writer stored after the run looked: the run's new version
// follows it, into the next number, and both keep their own files; the new
// row is as secret as the drawing and leaves the next user to the stage.
TEST_P(IntelliCadNames, ANewVersionFollowsOneStoredMeanwhile) {
    auto hold = VT_BIND(lib(), holdFrameRows);
    auto commit = VT_BIND(lib(), commitFrameRows);
    auto write = VT_BIND(lib(), writeFileToDb);
    auto again = VT_BIND(lib(), upDateDrfileAndDrattAndDrhis);
    const vaultdb::FrameEntry entry = storedEntry("D-1");
    for (const int security : {0, 1}) {
        SCOPED_TRACE(security ? "secret" : "public");
        // Each pass gets a drawing of its own, D-1 for the public one and D-2 for the secret one,
        // so versions of the first pass do not mix with the second.
        const int fid = fileToDB(frame("D-" + std::to_string(security + 1)), 2, 0, "2004", nullptr);
        ASSERT_GT(fid, 0);
        const std::string f = std::to_string(fid);
        // Version 0 is the drawing's one history row at this point; the run's version 2 is later
        // expected to carry the same security.
        exec("update drfilehistory set security = ? where fid = ?", {security, fid});
        // The run saw version 0 and prepared version 1; another writer stores version 1 first.
        ASSERT_EQ(VT_BIND(lib(), AddNewDrFileHistory)(fid, 1, 0, 1, 2, "23", "other"), 0);
        // The other writer's version gets frameFile(1) and the run's gets frameFile(0), so the
        // stored contents tell whose file went where.
        ASSERT_TRUE(VT_BIND(lib(), writeFileToDbtab)(fid, frameFile(1).c_str(), "drfilehistory", 1));
        hold(2);
        // Both calls still ask for version 1, which is taken. The row is moved to version 2, and
        // the file written next has to follow it there; stored under 1 it would replace the other
        // writer's file.
        EXPECT_EQ(again(fid, 0, 1, 0, "1", entry), 1);
        EXPECT_EQ(write(1, fid, frameFile(0), 1, "1", 1, 0), 1);
        // The commit must come before the hold is turned off, because hold(0) takes back whatever
        // is uncommitted.
        EXPECT_EQ(commit(), 1);
        hold(0);
        EXPECT_EQ(column("select version from drfilehistory where fid = " + f + " order by version"),
                  (std::vector<std::string>{"0", "1", "2"}));
        EXPECT_EQ(storedVersion(fid, 1, false), frameContent(1)) << "the other writer's version stays";
        EXPECT_EQ(storedVersion(fid, 2, false), frameContent(0));
        EXPECT_EQ(column("select remark from drfilehistory where version = 1 and fid = " + f),
                  std::vector<std::string>{"other"});
        EXPECT_EQ(column("select lastversion from drfiles where fid = " + f), std::vector<std::string>{"2"});
        EXPECT_EQ(column("select security from drfilehistory where version = 2 and fid = " + f),
                  std::vector<std::string>{std::to_string(security)});
        // The -1 means no next user has been set on the new row.
        EXPECT_EQ(column("select nextuid from drfilehistory where version = 2 and fid = " + f),
                  std::vector<std::string>{"-1"});
    }
}

// Unheld, a stored drawing's rows, its new version and the note to those who
// have it as a reference go together: a refused note leaves no version.
TEST_P(IntelliCadNames, ANewVersionAndItsNoteAreOneStep) {
    const int fid = fileToDB(frame("D-1"), 2, 0, "2004", nullptr);
    ASSERT_GT(fid, 0);
    // This row marks user 7 as having the drawing as a reference. A new version raises its
    // updateflag from 0 to 1, and that update is the note refused below.
    exec("insert into relationxrefuser (id, fileid, fileflag, updateflag, userid) values (1, ?, 1, 0, 7)", {fid});
    const vaultdb::FrameEntry entry = storedEntry("D-9");
    auto again = VT_BIND(lib(), upDateDrfileAndDrattAndDrhis);
    // Taken after the reference row is in, so the comparison covers the state the failed call must
    // restore.
    const auto before = snapshot();
    catalog().refuse("zt_refuse_write", "UPDATE", "relationxrefuser");
    EXPECT_EQ(again(fid, 0, 1, 0, "1", entry), -1);
    catalog().dropTrigger("zt_refuse_write", "relationxrefuser");
    EXPECT_EQ(snapshot(), before);
    // The identical call goes through once the trigger is gone, so the refused attempt left
    // nothing behind that occupies version 1.
    EXPECT_EQ(again(fid, 0, 1, 0, "1", entry), 1);
    EXPECT_EQ(column("select updateflag from relationxrefuser"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("select count(*) from drfilehistory where fid = " + std::to_string(fid)),
              std::vector<std::string>{"2"});
}

TEST_P(IntelliCadNames, HeldFrameRowsGoInWithTheirFileOrNotAtAll) {
    auto hold = VT_BIND(lib(), holdFrameRows);
    auto write = VT_BIND(lib(), writeFileToDb);
    auto again = VT_BIND(lib(), upDateDrfileAndDrattAndDrhis);
    const int src = VT_BIND(lib(), createDrSrcFile)("1", "1", "-1");
    ASSERT_GT(src, 0);
    // Called empty, yet it already contains the source row, which is made before the hold begins
    // and is therefore visible at once.
    const auto empty = snapshot();
    // With 1 each frame is held by itself: its rows wait for the file written for it and are
    // stored together with it, without a separate commit.
    hold(1);

    // Rows waiting for their file, then stored with it.
    const int fid = fileToDB(frame("D-1"), 2, src, "2004", nullptr);
    // The id is valid while the rows are still unseen, because the following write needs it to
    // find them.
    ASSERT_GT(fid, 0);
    EXPECT_EQ(snapshot(), empty) << "nothing seen before the file";
    EXPECT_EQ(write(1, fid, frameFile(0), 1, "1", 0, 0), 1);
    EXPECT_EQ(storedVersion(fid, 0, false), frameContent(0));
    const auto stored = snapshot();
    EXPECT_NE(stored, empty);

    // The next frame's file refused: neither its rows nor its file.
    const int second = fileToDB(frame("D-2"), 2, src, "2004", nullptr);
    ASSERT_GT(second, 0);
    // The missing file makes the write answer 0, and the waiting rows of D-2 are dropped with it;
    // D-1, stored before, stays.
    EXPECT_EQ(write(1, second, files.file("missing.dxf"), 1, "1", 0, 0), 0);
    EXPECT_EQ(snapshot(), stored);

    // A stored drawing's new version waits the same way; another call lets it go.
    const vaultdb::FrameEntry entry = storedEntry("D-9");
    // The 1 tells that the rows are prepared, not that they are stored; the snapshot is unchanged.
    EXPECT_EQ(again(fid, src, 1, 0, "1", entry), 1);
    EXPECT_EQ(snapshot(), stored);
    // Storing the source is not the file the rows wait for. It succeeds itself, but the pending
    // version 1 is given up, which leaves version 0 as the one history row.
    EXPECT_EQ(write(2, src, sourceFile(), 3, "1", 0, 1), 1);
    EXPECT_EQ(column("select count(*) from drfilehistory where fid = " + std::to_string(fid)),
              std::vector<std::string>{"1"});
    // Asked for again, and this time the frame's own file comes next, so version 1 and the number
    // D-9 go in together.
    EXPECT_EQ(again(fid, src, 1, 0, "1", entry), 1);
    EXPECT_EQ(write(1, fid, frameFile(1), 1, "1", 1, 0), 1);
    EXPECT_EQ(storedVersion(fid, 1, false), frameContent(1));
    EXPECT_EQ(column("select a7 from drattributes where fid = " + std::to_string(fid)),
              std::vector<std::string>{"D-9"});

    // Off: each writer commits at once again.
    hold(0);
    const int third = fileToDB(frame("D-3"), 2, src, "2004", nullptr);
    ASSERT_GT(third, 0);
    // The row is visible without any file having been written.
    EXPECT_EQ(column("select count(*) from drfiles where fid = " + std::to_string(third)),
              std::vector<std::string>{"1"});
}

// A whole run held: nothing is seen before the commit, a frame whose file is
// refused goes back alone, and turning the hold off before the commit takes
// everything back, the source row and its packed references too.
TEST_P(IntelliCadNames, AHeldRunGoesInWholeOnItsCommitOrNotAtAll) {
    auto hold = VT_BIND(lib(), holdFrameRows);
    auto commit = VT_BIND(lib(), commitFrameRows);
    auto write = VT_BIND(lib(), writeFileToDb);
    auto source = VT_BIND(lib(), createDrSrcFile);
    const auto empty = snapshot();
    // The pass that is let go comes first and has to leave the tables empty, since the committed
    // pass expects single rows in them.
    for (const bool committed : {false, true}) {
        SCOPED_TRACE(committed ? "committed" : "let go");
        // With 2 the hold spans the whole run: the source row, references, frames and files all
        // wait for one commit.
        hold(2);
        const int src = source("1", "1", "-1");
        ASSERT_GT(src, 0);
        EXPECT_EQ(write(3, src, refFile(), 1, "1", 0, 1), 1);
        const int fid = fileToDB(frame("D-1"), 2, src, "2004", nullptr);
        ASSERT_GT(fid, 0);
        EXPECT_EQ(write(1, fid, frameFile(0), 1, "1", 0, 0), 1);
        const int refused = fileToDB(frame("D-2"), 2, src, "2004", nullptr);
        ASSERT_GT(refused, 0);
        // The refused file takes back D-2 alone. D-1, written before it in the same run, stays
        // pending and is found after the commit.
        EXPECT_EQ(write(1, refused, files.file("missing.dxf"), 1, "1", 0, 0), 0);
        EXPECT_EQ(write(2, src, sourceFile(), 3, "1", 0, 1), 1);
        EXPECT_EQ(snapshot(), empty) << "nothing seen before the commit";
        if (!committed) {
            // Turning the hold off without a commit is how a run is abandoned.
            hold(0);
            EXPECT_EQ(snapshot(), empty);
            EXPECT_EQ(column("select count(*) from drsrcfiles"), std::vector<std::string>{"0"});
            EXPECT_EQ(column("select count(*) from drfilexref"), std::vector<std::string>{"0"});
            continue;
        }
        EXPECT_EQ(commit(), 1);
        hold(0);
        // One fid and no more: the refused frame left no row in the committed run either.
        EXPECT_EQ(column("select fid from drfiles"), std::vector<std::string>{std::to_string(fid)});
        EXPECT_EQ(storedVersion(fid, 0, false), frameContent(0));
        EXPECT_EQ(storedSource(src, false), vt::kSourceContent);
        EXPECT_EQ(column("select count(*) from drfilexref where fid = " + std::to_string(src)),
                  std::vector<std::string>{"1"});
    }
    // The hold of the last pass is off, so the commit has nothing to act on and answers 0.
    EXPECT_EQ(commit(), 0) << "nothing held";
}

// The number question of a run is asked before it: yes goes on, no stops.
TEST_P(IntelliCadNames, TheDrawingNumberIsAskedBeforeTheRun) {
    // This stored D-1 is the duplicate the question is about; D-2 below has none and passes
    // without a message.
    ASSERT_GT(fileToDB(frame("D-1"), 2, 0, "2004", nullptr), 0);
    auto check = VT_BIND(lib(), checkFrameDrawingNumber);
    // Project, template and attributes are filled in and the paper code is left out, unlike in
    // storedEntry; the check does not need it here.
    const auto entryOf = [&](const std::string& number) {
        vaultdb::FrameEntry entry;
        entry.projectKey = "1";
        entry.templateId = 3;
        for (const auto& a : frame(number).attrs) entry.attributes.push_back({a.aid, a.handle, a.required, a.name, a.value});
        return entry;
    };
    ui::TestDriver driver;
    EXPECT_EQ(check(entryOf("D-2"), nullptr), 1);
    EXPECT_TRUE(driver.Messages().empty());
    // The answer is set before the call, because the question is asked and answered inside it.
    driver.Answer(ui::IDNO);
    EXPECT_EQ(check(entryOf("D-1"), nullptr), 0);
    driver.Answer(ui::IDYES);
    EXPECT_EQ(check(entryOf("D-1"), nullptr), 1);
    // Three calls but two messages: the one for D-2 asked nothing.
    ASSERT_EQ(driver.Messages().size(), 2u);
    EXPECT_EQ(driver.Messages()[0].text, "该项目中已经存在图号： D-1, 继续否？");
}

// Only a source row this library made for the user logged in now, and one
// no drawing uses, is taken back; an id without a row answers false.
TEST_P(IntelliCadNames, OnlyTheCallersOwnUnusedSourceRowIsDropped) {
    auto source = VT_BIND(lib(), createDrSrcFile);
    auto drop = VT_BIND(lib(), dropUnusedDrSrcFile);
    // Both rows are made for user 1. One stays without a drawing and may go, the other is given
    // D-1 and must stay.
    const int mine = source("1", "1", "-1");
    const int used = source("1", "1", "-1");
    ASSERT_GT(mine, 0);
    ASSERT_GT(fileToDB(frame("D-1"), 2, used, "2004", nullptr), 0);
    exec("insert into drsrcfiles (id) values (900)");  // another workstation's, waiting for its first drawing
    const int other = source("1", "1", "-1");
    ASSERT_GT(other, 0);
    exec("insert into users (userid, firstname, loginname) values (2, 'li', 'li')");
    // The login moves to user 2 so that a row made for user 1 is refused. It has to move back
    // before the next checks, or they would fail for the user and not for the reason each one
    // names.
    ASSERT_EQ(VT_BIND(lib(), WriteUID)(2), 1);
    EXPECT_FALSE(drop(other)) << "made for another user";
    ASSERT_EQ(VT_BIND(lib(), WriteUID)(1), 1);
    EXPECT_FALSE(drop(900)) << "not made here";
    EXPECT_FALSE(drop(used)) << "a drawing uses it";
    EXPECT_FALSE(drop(4711)) << "no such row";
    EXPECT_TRUE(drop(mine));
    EXPECT_FALSE(drop(mine)) << "gone already";
    // Just mine is gone. Row 900 is kept out of this list and counted on its own below.
    EXPECT_EQ(column("select id from drsrcfiles where id <> 900 order by id"),
              (std::vector<std::string>{std::to_string(used), std::to_string(other)}));
    EXPECT_EQ(column("select count(*) from drsrcfiles where id = 900"), std::vector<std::string>{"1"});
}

ZT_INSTANTIATE_ENGINES(IntelliCadNames);

}  // namespace
