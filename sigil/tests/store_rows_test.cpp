// The rows a check-in writes for a new drawing, a new version and an
// overwrite, the lookups around them, and two workstations storing drawings
// with their notices at the same moment, on both engines.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "dbops/sql/conn.h"
#include "dbops/sql/server_clock.h"
#include "dbops/sql/statements.h"
#include "drawing_store.h"
#include "notices.h"
#include "sigil_support.h"
#include "ui/test_driver.h"
#include "ui/types.h"

namespace {

using dbops::stmt::IntOf;
using dbops::stmt::Rows;
using dbops::stmt::Text;

// These numbers come back in the expected rows as text: 501 as create_by, 30 as pid, 5 as sid and
// 9 as srcfid.
constexpr int kUser = 501;
constexpr int kProject = 30;
constexpr int kTemplate = 5;
constexpr int kSource = 9;

// Every attribute of the seed, in id order.
std::vector<int> allAttributes() {
    // The ids match the columns a1 to a18 of drattributes, so an attribute the frame lacks still
    // gets its blank on insert.
    std::vector<int> ids;
    for (int id = 1; id <= 18; ++id) ids.push_back(id);
    return ids;
}

// A frame of a template that carries, in this order, the project name (1),
// the drawing number (7), the drawing name (8) and the designer (5).
sigil::StoreFrame frame(const std::string& number, const std::string& name = "平面'图") {
    // attributeIds and values run in parallel: values[1] belongs to attribute 7. The \P in the
    // project name and the blanks around the number are there for the store to clean, and the
    // apostrophe in the default name has to reach the database unharmed.
    sigil::StoreFrame f;
    f.templateId = kTemplate;
    f.attributeIds = {1, 7, 8, 5};
    f.values = {"项目\\P甲", " " + number + " ", name, "张三"};
    return f;
}

// Each test gets a logged-in user and a driver that answers message boxes. The tests write through
// storeNewDrawing or the sigil calls, then read the tables back with plain SQL.
class StoreRowsTest : public zt::DataLayerTest {
protected:
    // The base set-up may skip the test, and then the inserts must not run. The login and the
    // specialty 3 set here end up in the rows as create_by and spec.
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, specialty, priority) VALUES (501, '张三', 'zs', 3, 0)");
        sigiltest::LogIn(kUser);
        sigiltest::SetSpecialty("3");
    }

    // Gives -99 when the query fails or does not return exactly one row, so a broken query cannot
    // pass for a count of 0.
    int number(const std::string& query, const adodb::Params& params = {}) {
        auto c = dbops::Conn::PerCall();
        const auto rows = Rows(c, query, params, 1);
        return rows && rows->size() == 1 ? IntOf((*rows)[0][0]) : -99;
    }

    // A new drawing as the check-in writes it: one id for both rows, taken in
    // the frame's transaction. The fid, or -1 with everything rolled back.
    int storeNewDrawing(const sigil::StoreFrame& f, int project = kProject) {
        // Each early return leaves the transaction uncommitted, and its end takes back what was
        // written so far.
        auto c = dbops::Conn::PerCall();
        dbops::stmt::Transaction tx(c);
        if (!tx.begun()) return -1;
        const int fid = sigil::GetTableNewId(c, "FID", "DrFiles");
        // The history row goes in before the drawing's own row, so a check-in refused in the next
        // call has to lose a row already written. Size 14 is stored as the text A1-4.
        if (fid < 0 || sigil::InsertFileHistory(c, fid, 0, 4, kUser, 2, 14, "first") != 0) return -1;
        if (sigil::InsertDrFileAndAttributes(c, fid, f, allAttributes(), 2, project, kSource, "AutoCAD 2000/2002") !=
            fid)
            return -1;
        return tx.commit() ? fid : -1;
    }

    // Built with the fixture, so each test starts with no recorded messages; within a test they
    // add up until cleared.
    ui::TestDriver driver_;
};

TEST_P(StoreRowsTest, NewDrawingWritesItsFilesHistoryAndAttributeRows) {
    // A new id passes an xrefid of the reference index.
    sql("INSERT INTO drxrefoptimize (id, fid, version, xrefid, name, flag) VALUES (1, 0, 0, 1, 'x', 1)");
    sigil::StoreFrame f = frame("A-01");
    f.hasFileState = true;
    f.fileState = {"校审中", 2, "Ground plan"};
    const int fid = storeNewDrawing(f);
    // The drawing table is empty, but xrefid 1 is taken, so the first id is 2 and the next one 3.
    ASSERT_EQ(fid, 2);
    EXPECT_TRUE(driver_.Messages().empty());

    // The name is the frame's fourth value, an underscore and the fid: 张三 and 2 give 张三_2. The
    // file state supplies paperstyleid (its id, 2) and englihtname.
    EXPECT_EQ(row("SELECT name, create_by, cowner, lastversion, filetype, fileext, wstage, pid, shelftype, spec, "
                  "srcfid, cadversion, filestateid, paperstyleid, englihtname FROM drfiles WHERE fid = ?",
                  15, {fid}),
              (std::vector<std::string>{"张三_2", "501", "501", "0", "0", "dxf", "2", "30", "0", "3", "9",
                                        "AutoCAD 2000/2002", "1", "2", "Ground plan"}));
    EXPECT_EQ(number("SELECT COUNT(*) FROM drfiles WHERE fid = ? AND create_date IS NOT NULL", {fid}), 1);
    // Cleaned values; every other attribute holds a blank.
    EXPECT_EQ(row("SELECT sid, pid, a1, a7, a8, a5, a2, a18 FROM drattributes WHERE fid = ?", 8, {fid}),
              (std::vector<std::string>{"5", "30", "项目甲", "A-01", "平面'图", "张三", "", ""}));
    // A stored blank reads back as an empty text above, so the blank itself is asked for in SQL.
    EXPECT_EQ(number("SELECT COUNT(*) FROM drattributes WHERE a2 = ' ' AND a18 = ' '"), 1);
    EXPECT_EQ(row("SELECT comment, nextuid, currentuid, wid, dwgsize, remark FROM drfilehistory "
                  "WHERE fid = ? AND version = 0",
                  6, {fid}),
              (std::vector<std::string>{"", "4", "501", "2", "A1-4", "first"}));
    EXPECT_EQ(number("SELECT COUNT(*) FROM drfilehistory WHERE comment = ' '"), 1);

    // Without a file state the state columns stay empty; the key text renames.
    const int second = storeNewDrawing(frame("A-02"));
    ASSERT_EQ(second, 3);
    EXPECT_EQ(row("SELECT paperstyleid, englihtname FROM drfiles WHERE fid = 3", 2),
              (std::vector<std::string>{"NULL", "NULL"}));
    auto c = dbops::Conn::PerCall();
    EXPECT_EQ(sigil::UpdateDrFileName(c, second, "项目甲_平面'图_3"), 0);
    EXPECT_EQ(row("SELECT name FROM drfiles WHERE fid = 3", 1), (std::vector<std::string>{"项目甲_平面'图_3"}));

    // A frame with fewer than four values names the drawing by its id alone.
    sigil::StoreFrame shortFrame = frame("A-03");
    // Cutting both lists to two keeps them parallel and keeps the drawing number. With no fourth
    // value the part before the underscore is empty.
    shortFrame.attributeIds.resize(2);
    shortFrame.values.resize(2);
    const int third = storeNewDrawing(shortFrame);
    ASSERT_GT(third, 0);
    EXPECT_EQ(row("SELECT name FROM drfiles WHERE fid = ?", 1, {third}),
              (std::vector<std::string>{"_" + std::to_string(third)}));
}

TEST_P(StoreRowsTest, RepeatedDrawingNumberAsksAndNoLeavesNothing) {
    ASSERT_EQ(storeNewDrawing(frame("A-01")), 1);

    // The answer is queued first, because the question comes up inside the store call.
    driver_.Answer(ui::IDNO);
    EXPECT_EQ(storeNewDrawing(frame("a-01", "其他")), -1);  // the comparison ignores case
    ASSERT_EQ(driver_.MessageTexts().size(), 1u);
    // The question quotes the number as the new frame spells it, not the stored A-01.
    EXPECT_EQ(driver_.MessageTexts()[0], "该项目中已经存在图号： a-01, 继续否？");
    EXPECT_EQ(driver_.Messages()[0].caption, "Dalvec");
    EXPECT_EQ(driver_.Messages()[0].buttons(), unsigned(ui::MB_YESNO));
    EXPECT_EQ(driver_.Messages()[0].icon(), unsigned(ui::MB_ICONQUESTION));
    EXPECT_EQ(number("SELECT COUNT(*) FROM drfiles"), 1);
    // The refused check-in had already written its history row; a count of 1 shows that the
    // rollback took it back too.
    EXPECT_EQ(number("SELECT COUNT(*) FROM drfilehistory"), 1);

    driver_.Answer(ui::IDYES);
    // The refused check-in used up no id, so this drawing gets 2.
    EXPECT_EQ(storeNewDrawing(frame("A-01", "其他")), 2);
    EXPECT_EQ(driver_.Messages().size(), 2u);

    // No question for an empty number or in another project.
    EXPECT_EQ(storeNewDrawing(frame("")), 3);
    // The second empty number is the one that counts: if empty numbers were compared, it would
    // match the drawing stored just before.
    EXPECT_EQ(storeNewDrawing(frame("")), 4);
    EXPECT_EQ(storeNewDrawing(frame("A-01"), 31), 5);
    EXPECT_EQ(driver_.Messages().size(), 2u);

    // Without a drawing-number attribute, or without a logged-in user, no drawing.
    sql("UPDATE attributes SET required = 0 WHERE id = 7");
    EXPECT_EQ(storeNewDrawing(frame("B-01")), -1);
    // Put back so that the next refusal can come only from the login.
    sql("UPDATE attributes SET required = 7 WHERE id = 7");
    sigiltest::LogIn(999);
    EXPECT_EQ(storeNewDrawing(frame("B-01")), -1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM drfiles"), 5);
}

TEST_P(StoreRowsTest, NewVersionAndOverwriteRewriteTheStoredRows) {
    const int fid = storeNewDrawing(frame("A-01"));
    ASSERT_EQ(fid, 1);
    sigil::StoreFrame changed = frame("A-01", "立面图");
    changed.hasFileState = true;
    changed.fileState = {"已批准", 3, "Elevation"};
    auto c = dbops::Conn::PerCall();

    // A new version (mode 0).
    {
        dbops::stmt::Transaction tx(c);
        ASSERT_TRUE(tx.begun());
        // The arguments after the frame are stage 3, project 31, the fid, version 1 and source 12.
        // The row checks below find each of them again.
        EXPECT_EQ(sigil::UpdateDrAttributes(c, changed, 3, 31, fid, 1, 12), 0);
        EXPECT_EQ(sigil::InsertFileHistory(c, fid, 1, 6, kUser, 3, 40, "second"), 0);
        ASSERT_TRUE(tx.commit());
    }
    // The pid of drfiles stays 30 although 31 was passed; only drattributes takes the new project.
    EXPECT_EQ(row("SELECT lastversion, wstage, srcfid, paperstyleid, englihtname, pid FROM drfiles WHERE fid = 1", 6),
              (std::vector<std::string>{"1", "3", "12", "3", "Elevation", "30"}));
    // The update keeps the leading blank of the number, whereas the insert of a new drawing stored
    // it cleaned.
    EXPECT_EQ(row("SELECT sid, pid, a8, a7 FROM drattributes WHERE fid = 1", 4),
              (std::vector<std::string>{"5", "31", "立面图", " A-01"}));
    EXPECT_EQ(row("SELECT dwgsize, nextuid, wid FROM drfilehistory WHERE fid = 1 AND version = 1", 3),
              (std::vector<std::string>{"A4-0", "6", "3"}));
    // The first version's history row must come through a new version unchanged.
    EXPECT_EQ(row("SELECT remark, wid FROM drfilehistory WHERE fid = 1 AND version = 0", 2),
              (std::vector<std::string>{"first", "2"}));
    EXPECT_EQ(sigil::getVersionFromFileHistory(fid), 1);

    // An overwrite (mode 2) keeps the version and renews its users and stage.
    sql("UPDATE drfilehistory SET actdate = NULL WHERE fid = 1 AND version = 1");
    {
        dbops::stmt::Transaction tx(c);
        ASSERT_TRUE(tx.begun());
        // The version passed is 1 again, and this frame carries no file state.
        EXPECT_EQ(sigil::UpdateDrAttributes(c, frame("A-01", "剖面图"), 4, 31, fid, 1, 12), 0);
        EXPECT_EQ(sigil::UpdateFileHistory(c, fid, 1, 7, kUser, 4), 0);
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(number("SELECT COUNT(*) FROM drfilehistory WHERE fid = 1"), 2);
    EXPECT_EQ(row("SELECT nextuid, currentuid, wid FROM drfilehistory WHERE fid = 1 AND version = 1", 3),
              (std::vector<std::string>{"7", "501", "4"}));
    // The date was cleared before the overwrite, so a value here can only come from
    // UpdateFileHistory.
    EXPECT_EQ(number("SELECT COUNT(*) FROM drfilehistory WHERE fid = 1 AND version = 1 AND actdate IS NOT NULL"), 1);
    // Without a file state on the frame the stored one stays.
    EXPECT_EQ(row("SELECT wstage, paperstyleid, englihtname FROM drfiles WHERE fid = 1", 3),
              (std::vector<std::string>{"4", "3", "Elevation"}));
    EXPECT_EQ(row("SELECT a8 FROM drattributes WHERE fid = 1", 1), (std::vector<std::string>{"剖面图"}));

    // The drawing's row goes back with the frame's transaction.
    {
        dbops::stmt::Transaction tx(c);
        ASSERT_TRUE(tx.begun());
        // The call succeeds, but the block ends without a commit, so stage 6 and version 2 must
        // not show below.
        EXPECT_EQ(sigil::UpdateDrAttributes(c, changed, 6, 31, fid, 2, 12), 0);
    }
    EXPECT_EQ(row("SELECT lastversion, wstage FROM drfiles WHERE fid = 1", 2), (std::vector<std::string>{"1", "4"}));
    EXPECT_EQ(row("SELECT a8 FROM drattributes WHERE fid = 1", 1), (std::vector<std::string>{"剖面图"}));

    // A frame without template attributes, or a negative fid, changes nothing.
    sigil::StoreFrame empty;
    EXPECT_EQ(sigil::UpdateDrAttributes(c, empty, 6, 31, fid, 2, 12), -1);
    EXPECT_EQ(sigil::UpdateDrAttributes(c, changed, 6, 31, -1, 2, 12), -1);
    EXPECT_EQ(sigil::UpdateDrFileVersion(empty, 6, fid, 2, 12), -1);
    // This call takes no connection, so it needs no commit from here: version 2 and stage 6 are
    // stored when it returns.
    EXPECT_EQ(sigil::UpdateDrFileVersion(changed, 6, fid, 2, 12), 0);
    EXPECT_EQ(row("SELECT lastversion, wstage FROM drfiles WHERE fid = 1", 2), (std::vector<std::string>{"2", "6"}));
}

TEST_P(StoreRowsTest, Lookups) {
    const int fid = storeNewDrawing(frame("A-01"));
    ASSERT_EQ(fid, 1);
    sql("INSERT INTO drsrcfiles (id) VALUES (9)");
    EXPECT_EQ(sigil::IsFidInDrFiles(fid), 1);
    EXPECT_EQ(sigil::IsFidInDrFiles(77), 0);
    EXPECT_EQ(sigil::IsIdInDrSrcFiles(9), 1);
    EXPECT_EQ(sigil::IsIdInDrSrcFiles(8), 0);
    EXPECT_EQ(sigil::IsIdInDrSrcFiles(0), 0);
    EXPECT_EQ(sigil::GetDrFileSrcFid(fid), 9);
    EXPECT_EQ(sigil::GetDrFileSrcFid(77), -1);
    EXPECT_EQ(sigil::GetDrFileSrcFid(0), -1);

    // Values by attribute id: a1..a8 as stored, a missing one as a blank.
    std::vector<std::string> byId{"项目甲", "", "", "", "张三", "", "A-01", "平面'图"};
    // Index i holds attribute i + 1, so byId[6] is the number in a7 and byId[7] the name in a8.
    // Changing the name alone is enough to lose the match.
    EXPECT_EQ(sigil::FindSameDrawing(kTemplate, kProject, byId), fid);
    EXPECT_EQ(sigil::FindSameDrawing(kTemplate, 31, byId), -1);
    byId[7] = "立面图";
    EXPECT_EQ(sigil::FindSameDrawing(kTemplate, kProject, byId), -1);

    // The designer attribute is a5: index 4.
    const struct {
        const char* designer;
        int speciality, index, fid, expected;
    } cases[] = {{"张三", 3, 4, 1, 0},   {"张三", 2, 4, 1, 1}, {"李四", 3, 4, 1, 2},
                 {"张三", 3, 4, 77, -2}, {"张三", 3, 0, 1, 2}, {"张三", 3, 40, 1, -1}};
    // The results are 0 for a match, 1 for another speciality, 2 for another designer, -2 for an
    // unknown drawing and -1 for an index outside the attributes. Index 0 compares 张三 with the
    // project name in a1 and so gives 2.
    for (const auto& k : cases)
        EXPECT_EQ(sigil::CompareStoredDrawing(k.fid, k.designer, k.speciality, k.index), k.expected)
            << k.designer << " " << k.speciality << " " << k.index;

    sql("UPDATE filestate SET flag = 1 WHERE filestateid IN (2, 4)");
    // Starts at a value no count can have, so a call that leaves it unset shows.
    int count = -1;
    const auto states = sigil::GetFileStates(count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(states[0].name, "校审中");
    EXPECT_EQ(states[0].id, 2);
    EXPECT_EQ(states[1].id, 4);

    // The filler values show that a drawing without a state returns 0 and leaves the caller's
    // entry alone.
    sigil::FileStateEntry entry{"untouched", 99, "untouched"};
    EXPECT_EQ(sigil::GetDrawingFileState(fid, entry), 0);
    EXPECT_EQ(entry.name, "untouched");
    sql("UPDATE drfiles SET paperstyleid = 4, englihtname = 'Plan' WHERE fid = 1");
    EXPECT_EQ(sigil::GetDrawingFileState(fid, entry), 1);
    // The update gave only the id and the English name, so this name is looked up by state id 4.
    EXPECT_EQ(entry.name, "已作废");
    EXPECT_EQ(entry.id, 4);
    EXPECT_EQ(entry.englishName, "Plan");
}

TEST_P(StoreRowsTest, SourceRowIsDatedByTheServersClock) {
    // Away from UTC, so that a UTC date would show.
    const char* oldZone = getenv("TZ");
    // Copied, because the pointer from getenv need not outlive the setenv below.
    const std::string kept = oldZone ? oldZone : "";
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    auto c = dbops::Conn::PerCall();
    win::DateTime before, after;
    ASSERT_EQ(dbops::GetServerTime(c, before), 1);
    // The source row takes its filesize from this shared record, not from an argument.
    sigil::StoreSizes().singleKey = 33;
    const int id = sigil::InsertSrcFileRow(c, "");
    ASSERT_EQ(dbops::GetServerTime(c, after), 1);
    // The zone belongs to the whole process, so it is put back before the row is checked.
    if (oldZone)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    ASSERT_EQ(id, 1);
    const auto rows = Rows(c, "SELECT updatedate, dbsvr_ip, filesize FROM drsrcfiles WHERE id = 1", {}, 3);
    ASSERT_TRUE(rows && rows->size() == 1);
    ASSERT_EQ((*rows)[0][0].vt(), adodb::VT_DATE);
    win::DateTime stored = (*rows)[0][0].AsDate();
    // A fraction of a second would break the upper bound: a stored 10:00:05.300 is later than a
    // reading of 10:00:05.
    stored.millisecond = 0;
    EXPECT_LE(before, stored);
    EXPECT_LE(stored, after);
    EXPECT_EQ(Text((*rows)[0][1]), "");
    EXPECT_EQ(IntOf((*rows)[0][2]), 33);
}

// Two workstations check drawings in at once: each frame's rows share one
// id, no id is taken twice, and every drawing points to its own notice even
// when the other workstation's notice came between.
TEST_P(StoreRowsTest, TwoWorkstationsCheckingInAtOnce) {
    sql("INSERT INTO users (userid, firstname, loginname, specialty, priority) VALUES (502, '李四', 'ls', 3, 0)");
    constexpr int kRounds = 60;
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        // Separate processes stand for the workstations, and each opens its own connection after
        // the fork, once per round.
        children[k] = fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0) {
            // A failed expectation in a child would not reach the parent's result, so failures are
            // counted and passed on as the exit status.
            int failures = 0;
            for (int i = 0; i < kRounds; ++i) {
                auto c = dbops::Conn::PerCall();
                int fid = -1;
                {
                    dbops::stmt::Transaction tx(c);
                    // The id is taken inside the transaction that writes the rows using it; the
                    // other process competes for ids at this point.
                    fid = sigil::GetTableNewId(c, "FID", "DrFiles");
                    const bool ok = fid > 0 && sigil::InsertFileHistory(c, fid, 0, 502, kUser, 2, 10, "") == 0 &&
                                    sigil::InsertDrFileAndAttributes(
                                        c, fid, frame("W" + std::to_string(k) + "-" + std::to_string(i)),
                                        allAttributes(), 2, kProject, kSource, "") == fid;
                    if (ok) sigil::SetDrFileMsgId(c, fid);
                    // Without a stored drawing there is no notice to send, so the round ends here
                    // as a failure.
                    if (!ok || !tx.commit()) {
                        ++failures;
                        continue;
                    }
                }
                dbops::stmt::Transaction tx(c);
                int msgId = -1;
                // The notice's text is its drawing's fid, which lets the parent check the link
                // later. The insert also fills msgId, which the group row needs, so the order is
                // fixed.
                if (sigil::InsertStageNoticeMsg(c, "图纸阶段任务通知", std::to_string(fid), msgId, {fid}) != 0 ||
                    sigil::InsertGroupMsgRow(c, msgId, 502) != 0 || !tx.commit())
                    ++failures;
            }
            // Leaves without running the destructors and exit handlers inherited from the parent,
            // so the child does not tear down the parent's test.
            _exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child ended by a signal fails here as well as one that counted failures.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(number("SELECT COUNT(*) FROM drfiles"), 2 * kRounds);
    // 120 rows with a highest id of 120 leave no room for gaps if no id repeats.
    EXPECT_EQ(number("SELECT MAX(fid) FROM drfiles"), 2 * kRounds);
    // A shared id would multiply in the join: two drawings, two histories and two attribute rows
    // under one fid give eight rows, not two.
    EXPECT_EQ(number("SELECT COUNT(*) FROM drfiles f JOIN drfilehistory h ON h.fid = f.fid AND h.version = 0 "
                     "JOIN drattributes a ON a.fid = f.fid"),
              2 * kRounds);
    EXPECT_EQ(number("SELECT COUNT(*) FROM ztmsg"), 2 * kRounds);
    EXPECT_EQ(number("SELECT COUNT(*) FROM groupmsgtab"), 2 * kRounds);
    auto c = dbops::Conn::PerCall();
    const auto links = Rows(c, "SELECT f.fid, m.msg FROM drfiles f JOIN ztmsg m ON m.msgid = f.msgid", {}, 2);
    ASSERT_TRUE(links);
    // A drawing whose msgid matches no notice drops out of the join and makes this count too
    // small.
    ASSERT_EQ(links->size(), 2u * kRounds);
    for (const auto& r : *links) EXPECT_EQ(Text(r[1]), std::to_string(IntOf(r[0])));
}

// A parameterised suite runs only through its instantiation, which here supplies the engines.
ZT_INSTANTIATE_ENGINES(StoreRowsTest);

}  // namespace
