// A moved-out project's writers: each refuses with nothing written, a
// writer's check waits for a move-out's last write that holds the project,
// and the move-out and import themselves still write.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base_support.h"
#include "dataaccess/freeze.h"
#include "dbops/org/assignments.h"
#include "dbops/projects/moved_out.h"
#include "dbops/sql/statements.h"

namespace {

// Starts each test with project 5, not moved out, and its drawing 500. The ids 5 and 500 are
// written into the statements of the tests, which reach the project either directly or through
// that drawing.
class MovedOut : public bt::CatalogTest {
protected:
    void SetUp() override {
        bt::CatalogTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO projects (id, name, pstatus, md_status) VALUES (5, 'p5', 1, 0)");
        sql("INSERT INTO drfiles (fid, name, pid, srcfid) VALUES (500, 'd', 5, 0)");
    }
    // Whether a session of the server waits for a lock.
    bool someoneWaits() {
        // Asks a system view of PostgreSQL, so it may only be called on that engine. Limiting it
        // to the current database keeps waiting sessions of other databases out of the answer.
        return !column("SELECT pid FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = current_database()").empty();
    }
};

// Checks the state both by project and by drawing, then through a real writer, since a check that
// answers rightly is of no use if the writer does not ask it. Only md_status 1 closes the project;
// NULL, 0 and 2 leave it open.
TEST_P(MovedOut, OnlyAMovedOutProjectIsRefusedAndTheRefusalIsTold) {
    struct Case {
        const char* what;
        int mdStatus;  // -1: NULL
        bool open;
    };
    // Moved out last: the catalog keeps the project's state from then on.
    for (const Case& c : {Case{"neither", -1, true}, Case{"backed up", 2, true}, Case{"no state", 0, true},
                          Case{"moved out", 1, false}}) {
        SCOPED_TRACE(c.what);
        if (c.mdStatus < 0) exec("UPDATE projects SET md_status = NULL WHERE id = 5");
        else exec("UPDATE projects SET md_status = ? WHERE id = 5", {c.mdStatus});
        // Clears what an earlier case or test left, so that the flag read below comes from these
        // calls.
        dbops::ClearMovedOutRefusal();
        EXPECT_EQ(dbops::ProjectOpenToWrites(conn(), 5), c.open);
        EXPECT_EQ(dbops::DrawingOpenToWrites(conn(), 500), c.open);
        EXPECT_EQ(dbops::RefusedAsMovedOut(), !c.open);
        EXPECT_EQ(dbops::InsertAssign(conn(), 5, {5, 1, 1, 1, ""}), c.open);
        EXPECT_EQ(count("assign", "pid = 5"), c.open ? 1 : 0);
        EXPECT_EQ(dbops::RefusedAsMovedOut(), !c.open);
        // Empties the table for the next case, which counts from zero. In the moved-out case
        // nothing was inserted, so there is no row of the project for this delete to touch.
        exec("DELETE FROM assign");
        // The next transaction starts without the refusal.
        { dbops::stmt::Transaction t(conn()); }
        EXPECT_FALSE(dbops::RefusedAsMovedOut());
    }
    // No such project or drawing: nothing of a moved-out one is written.
    EXPECT_TRUE(dbops::ProjectOpenToWrites(conn(), 77));
    EXPECT_TRUE(dbops::DrawingOpenToWrites(conn(), 7700));
}

// The move-out's last write holds the project's row from its update of
// md_status to its commit: a writer of the project that comes meanwhile
// waits, then reads the state the move-out committed and is refused.
TEST_P(MovedOut, AWriterThatComesDuringTheMoveOutsLastWriteIsRefused) {
    // The move-out gets its own connection, so its open transaction is separate from the writer's
    // and from the fixture's.
    auto mover = dbops::Conn::PerCall();
    ASSERT_TRUE(mover.ok());
    dbops::stmt::Transaction last(mover);
    ASSERT_TRUE(last.begun());
    // Run before the thread starts: the row must already be held when the writer arrives, or the
    // writer could finish first and nothing would be tested.
    ASSERT_TRUE(dbops::stmt::Run(mover, "UPDATE projects SET md_status = 1 WHERE id = 5"));
    // -1 stands for "not finished yet"; the writer replaces it with 0 or 1, which lets this thread
    // see whether it is still waiting.
    std::atomic<int> written{-1}, refused{-1};
    std::thread writer([&] {
        // Opened inside the thread, so that the waiting happens on the writer's own session.
        auto c = dbops::Conn::PerCall();
        written = c.ok() && dbops::InsertAssign(c, 5, {5, 1, 1, 1, ""}) ? 1 : 0;
        // Read on the same thread right after the write, before another transaction could clear
        // the refusal.
        refused = dbops::RefusedAsMovedOut() ? 1 : 0;
    });
    // On the server the writer is seen waiting; on the embedded engine its
    // transaction cannot begin before the commit.
    if (GetParam() == zt::EngineKind::Postgres)
        while (!someoneWaits() && written < 0) std::this_thread::yield();
    // The loop above also ends once written is set, so a writer that fails to wait gives this
    // message instead of hanging the test.
    EXPECT_EQ(written, -1) << "the writer did not wait";
    // The commit has to come before the join. The writer waits for this transaction, so joining
    // first would block both for good.
    ASSERT_TRUE(last.commit());
    writer.join();
    EXPECT_EQ(written, 0);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(count("assign", "pid = 5"), 0);
}

// Every table that holds a project's rows, written by plain statements on
// the engine itself (no layer of the system in between): the catalog refuses
// each insert, update and delete of a moved-out project's rows with the one
// text and keeps them as they were, while another project's rows are written.
TEST_P(MovedOut, TheCatalogItselfRefusesEveryWriteOfAMovedOutProjectsRows) {
    // Ties source 600 to the project through drawing 500. The rows of drsrcfiles and the
    // references with flag 1 name 600 and have no other link to project 5.
    sql("UPDATE drfiles SET srcfid = 600 WHERE fid = 500");
    // A second project that is not moved out, to show later that the refusal is limited to the
    // project concerned.
    sql("INSERT INTO projects (id, name, md_status) VALUES (6, 'p6', 0)");
    // One table with the statements tried on it. An empty row means that the project's row exists
    // already, and an empty insert means that none is tried. The sentinel 4242 is a value the
    // prepared rows do not hold, so finding it proves that an update got through.
    struct Case {
        const char* table;
        const char* row;     // the project's row, written before the move-out
        const char* insert;  // another row of the project
        const char* update;  // sets the sentinel 4242 into the rows of the project
        const char* changed; // where the sentinel would be
    };
    // A binary value in the engine's own literal.
    const bool pg = GetParam() == zt::EngineKind::Postgres;
    // PostgreSQL takes binary values through decode, the other engine as an X'' literal, so the
    // statements holding one are put together at run time.
    auto blob = [&](const std::string& hex) { return pg ? "decode('" + hex + "', 'hex')" : "X'" + hex + "'"; };
    const std::string abc = blob("616263"), ab = blob("6162"), sentinel = blob("34323432");
    // The composed statements are kept in named strings because a Case stores bare pointers from
    // c_str(); a temporary string would be gone before the loops use it.
    const std::string history = "INSERT INTO drfilehistory (fid, version, filesize, fblob) VALUES (500, 1, 3, " + abc + ")";
    const std::string source = "INSERT INTO drsrcfiles (id, filesize, srcfblob) VALUES (600, 3, " + abc + ")";
    const std::string document = "INSERT INTO docfiles (fid, cid, filesize, fblob) VALUES (51, 50, 3, " + abc + ")";
    const std::string templateFile = "INSERT INTO stfiles (id, spt0) VALUES (71, " + ab + ")";
    const std::string templateWrite = "UPDATE stfiles SET spt0 = " + sentinel;
    const std::string templateWritten = "spt0 = " + sentinel;
    // Many rows reach the project only through other rows: audit record 91 belongs to audit 90,
    // which belongs to drawing 500; document 51 lies in catalog 50, which has pid 5; file 71 is
    // used by template 70. Their parents stand earlier in the list or are written before it. A new
    // entry needs such a link to project 5, or its writes would not be refused.
    const Case cases[] = {
        {"projects", "", "",
         "UPDATE projects SET manager = 4242 WHERE id = 5", "manager = 4242"},
        {"project_levels", "INSERT INTO project_levels (ccode, pcode, flag) VALUES (5, 0, 0)",
         "INSERT INTO project_levels (ccode, pcode, flag) VALUES (8, 5, 0)",
         "UPDATE project_levels SET flag = 4242 WHERE ccode = 5", "flag = 4242"},
        {"assign", "INSERT INTO assign (pid, userid, wid) VALUES (5, 1, 1)",
         "INSERT INTO assign (pid, userid, wid) VALUES (5, 2, 1)", "UPDATE assign SET wid = 4242 WHERE pid = 5",
         "wid = 4242"},
        {"project_departments", "INSERT INTO project_departments (pid, departmentid) VALUES (5, 1)",
         "INSERT INTO project_departments (pid, departmentid) VALUES (5, 2)",
         "UPDATE project_departments SET departmentid = 4242", "departmentid = 4242"},
        {"project_rights", "INSERT INTO project_rights (pid, userid, funid) VALUES (5, 1, 72)",
         "INSERT INTO project_rights (pid, userid, funid) VALUES (5, 1, 73)",
         "UPDATE project_rights SET funid = 4242", "funid = 4242"},
        {"project_account", "INSERT INTO project_account (id, pid, money, userid) VALUES (1, 5, 10, 1)",
         "INSERT INTO project_account (id, pid, money, userid) VALUES (2, 5, 20, 1)",
         "UPDATE project_account SET userid = 4242", "userid = 4242"},
        {"plan_summary", "INSERT INTO plan_summary (id, dpid, notify_date) VALUES (5, 1, 0)",
         "INSERT INTO plan_summary (id, dpid, notify_date) VALUES (5, 2, 0)",
         "UPDATE plan_summary SET notify_date = 4242", "notify_date = 4242"},
        {"plan_details", "INSERT INTO plan_details (id, dpid, design_task, period) VALUES (5, 1, 't', 1)",
         "INSERT INTO plan_details (id, dpid, design_task, period) VALUES (5, 1, 'u', 1)",
         "UPDATE plan_details SET period = 4242", "period = 4242"},
        {"drfiles", "", "INSERT INTO drfiles (fid, name, pid) VALUES (501, 'e', 5)",
         "UPDATE drfiles SET msgid = 4242 WHERE pid = 5", "msgid = 4242"},
        {"drfilehistory", history.c_str(),
         "INSERT INTO drfilehistory (fid, version, filesize) VALUES (500, 2, 0)",
         "UPDATE drfilehistory SET filesize = 4242", "filesize = 4242"},
        {"drsrcfiles", source.c_str(), "",
         "UPDATE drsrcfiles SET filesize = 4242", "filesize = 4242"},
        {"drfilexref",
         "INSERT INTO drfilexref (id, fid, flag, filesize) VALUES (610, 500, 0, 1); "
         "INSERT INTO drfilexref (id, fid, flag, filesize) VALUES (611, 600, 1, 1)",
         "INSERT INTO drfilexref (id, fid, flag, filesize) VALUES (612, 600, 1, 1)",
         "UPDATE drfilexref SET filesize = 4242", "filesize = 4242"},
        {"drxrefoptimize", "INSERT INTO drxrefoptimize (id, fid, flag) VALUES (620, 500, 0)",
         "INSERT INTO drxrefoptimize (id, fid, flag) VALUES (621, 500, 0)", "UPDATE drxrefoptimize SET flag = 4242",
         "flag = 4242"},
        {"drattributes", "INSERT INTO drattributes (fid, sid, pid) VALUES (500, 0, 5)",
         "INSERT INTO drattributes (fid, sid, pid) VALUES (501, 0, 5)", "UPDATE drattributes SET sid = 4242",
         "sid = 4242"},
        {"drtempfiles", "INSERT INTO drtempfiles (id, uid, pid) VALUES (630, 1, 5)",
         "INSERT INTO drtempfiles (id, uid, pid) VALUES (631, 1, 5)", "UPDATE drtempfiles SET uid = 4242",
         "uid = 4242"},
        {"security", "INSERT INTO security (fid, userid, flag) VALUES (500, 1, 0)",
         "INSERT INTO security (fid, userid, flag) VALUES (500, 2, 0)", "UPDATE security SET flag = 4242",
         "flag = 4242"},
        {"lenddwgfiles", "INSERT INTO lenddwgfiles (msgid, fid, userid) VALUES (1, 500, 1)",
         "INSERT INTO lenddwgfiles (msgid, fid, userid) VALUES (2, 500, 1)", "UPDATE lenddwgfiles SET userid = 4242",
         "userid = 4242"},
        {"doccatalogs", "INSERT INTO doccatalogs (cid, pid, pcid, flag) VALUES (50, 5, 0, 0)",
         "INSERT INTO doccatalogs (cid, pid, pcid, flag) VALUES (52, 5, 50, 0)", "UPDATE doccatalogs SET flag = 4242",
         "flag = 4242"},
        {"docfiles", document.c_str(),
         "INSERT INTO docfiles (fid, cid, filesize) VALUES (53, 50, 0)", "UPDATE docfiles SET filesize = 4242",
         "filesize = 4242"},
        {"stemplates", "INSERT INTO stemplates (sid, pid, sfid, tag) VALUES (70, 5, 71, 1)",
         "INSERT INTO stemplates (sid, pid, sfid, tag) VALUES (73, 5, 74, 1)", "UPDATE stemplates SET tag = 4242",
         "tag = 4242"},
        {"stattribute", "INSERT INTO stattribute (sid, aid, dvalue) VALUES (70, 1, 'v')",
         "INSERT INTO stattribute (sid, aid, dvalue) VALUES (70, 2, 'v')",
         "UPDATE stattribute SET dvalue = '4242'", "dvalue = '4242'"},
        {"stfiles", templateFile.c_str(), "", templateWrite.c_str(), templateWritten.c_str()},
        {"stconfig", "INSERT INTO stconfig (id, sfid, dwgflag) VALUES (72, 71, 0)",
         "INSERT INTO stconfig (id, sfid, dwgflag) VALUES (75, 71, 0)", "UPDATE stconfig SET dwgflag = 4242",
         "dwgflag = 4242"},
        {"intermsg", "INSERT INTO intermsg (id, pid, srcuid) VALUES (80, 5, 1)",
         "INSERT INTO intermsg (id, pid, srcuid) VALUES (83, 5, 1)", "UPDATE intermsg SET srcuid = 4242",
         "srcuid = 4242"},
        {"intermsg_dests", "INSERT INTO intermsg_dests (id, msgid, destuid, treated) VALUES (81, 80, 1, 0)",
         "INSERT INTO intermsg_dests (id, msgid, destuid, treated) VALUES (84, 80, 2, 0)",
         "UPDATE intermsg_dests SET treated = 4242", "treated = 4242"},
        {"intermsg_files", "INSERT INTO intermsg_files (id, msgid, flag) VALUES (82, 80, 0)",
         "INSERT INTO intermsg_files (id, msgid, flag) VALUES (85, 80, 0)", "UPDATE intermsg_files SET flag = 4242",
         "flag = 4242"},
        {"auditxref", "INSERT INTO auditxref (id, fid, userid) VALUES (90, 500, 1)",
         "INSERT INTO auditxref (id, fid, userid) VALUES (93, 500, 1)", "UPDATE auditxref SET userid = 4242",
         "userid = 4242"},
        {"auditrecord", "INSERT INTO auditrecord (id, auditxrefid, auditcontent) VALUES (91, 90, 'c')",
         "INSERT INTO auditrecord (id, auditxrefid, auditcontent) VALUES (94, 90, 'c')",
         "UPDATE auditrecord SET auditcontent = '4242'", "auditcontent = '4242'"},
        {"doc4dwg", "INSERT INTO doc4dwg (id, doc_fid, dwg_fid, doc_type) VALUES (92, 51, 500, 0)",
         "INSERT INTO doc4dwg (id, doc_fid, dwg_fid, doc_type) VALUES (95, 51, 500, 0)",
         "UPDATE doc4dwg SET doc_type = 4242", "doc_type = 4242"},
        {"xr_cadxref", "INSERT INTO xr_cadxref (id, version, pid, specid) VALUES (96, 1, 5, 0)",
         "INSERT INTO xr_cadxref (id, version, pid, specid) VALUES (96, 2, 5, 0)",
         "UPDATE xr_cadxref SET specid = 4242", "specid = 4242"},
        {"xr_region", "INSERT INTO xr_region (id, pid, parentid) VALUES (97, 5, 0)",
         "INSERT INTO xr_region (id, pid, parentid) VALUES (98, 5, 0)", "UPDATE xr_region SET parentid = 4242",
         "parentid = 4242"},
    };
    // The rows go in while the project is still open, in the order of the list.
    for (const Case& c : cases)
        if (*c.row) sql(c.row);
    // From this statement on the project is moved out. Placed earlier, it would make the catalog
    // refuse the preparation itself.
    sql("UPDATE projects SET md_status = 1 WHERE id = 5");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const int rows = count(c.table);
        // An empty table would leave the update and the delete without a row to be refused on, so
        // the test stops here rather than go on with a meaningless case.
        ASSERT_GT(rows, 0);
        const std::string table = c.table;
        // The projects table also holds project 6, so the deletion names row 5, and for drfiles it
        // names drawing 500. The rows prepared in the other tables all belong to project 5, so
        // there the whole table is tried.
        const std::string key = table == "projects" ? "id = 5" : table == "drfiles" ? "fid = 500" : "1=1";
        for (const std::string& write : {std::string(c.insert), std::string(c.update),
                                         "DELETE FROM " + table + " WHERE " + key}) {
            if (write.empty()) continue;
            SCOPED_TRACE(write);
            // Stays as it is when the statement goes through, so a missing refusal fails the check
            // below with a readable message.
            std::string error = "not refused";
            try {
                sql(write);
            } catch (const std::exception& e) {
                error = e.what();
            }
            // The engine may put its own words around the text, so the refusal is looked for
            // inside the message.
            EXPECT_NE(error.find(dbops::kMovedOutRefusal), std::string::npos) << error;
            // The row count shows that neither the insert nor the delete took effect, and the
            // search for the sentinel shows the same for the update.
            EXPECT_EQ(count(c.table), rows);
            EXPECT_EQ(count(c.table, c.changed), 0);
        }
    }
    // After all the attempts the stored content of the version is still there, not only its row.
    EXPECT_EQ(count("drfilehistory", "fblob IS NOT NULL"), 1);
    // Another project's rows, and the project's own once it is back, are written.
    sql("INSERT INTO assign (pid, userid, wid) VALUES (6, 1, 1)");
    sql("INSERT INTO drfiles (fid, name, pid) VALUES (502, 'f', 6)");
    EXPECT_EQ(count("assign", "pid = 6"), 1);
}

// Only a write that holds the pass goes through, and only in its own
// transaction: its commit or rollback takes the pass with it, and a
// transaction of another session meanwhile is refused.
TEST_P(MovedOut, ThePassThroughTheFreezeLastsItsOwnTransactionAlone) {
    // Written before the move-out with size 0. That number is the counter of this test: a write
    // that gets through adds 1.
    exec("INSERT INTO drfilehistory (fid, version, filesize) VALUES (500, 1, 0)");
    exec("UPDATE projects SET md_status = 1 WHERE id = 5");
    // Tries a write on a fresh connection. It counts as refused only if the error is the moved-out
    // refusal, so a failure for another reason, such as a lock, does not pass as one.
    auto refused = [&](const std::string& write) {
        auto other = dbops::Conn::PerCall();
        std::string error;
        const bool ok = other.ok() && other.db().Execute(write, &error);
        return !ok && dataaccess::IsMovedOutRefusal(error);
    };
    // The order matters for the expected numbers: the rolled back round goes from 0 to 1 and
    // returns to 0, then the committed round goes from 0 to 1 and keeps it.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "committed" : "rolled back");
        // The pass, the write and the end of the transaction all use this one connection, the
        // fixture's own.
        adodb::Connection& c = *conn().connection();
        c.BeginTrans();
        {
            // Taken after BeginTrans, because the pass belongs to the transaction that is open.
            dataaccess::FreezePass pass(c);
            c.Execute("UPDATE drfilehistory SET filesize = filesize + 1 WHERE fid = 500");
            // Tried only on PostgreSQL. On the embedded engine a second writer cannot begin while
            // this transaction is open, so it would fail for the lock and not with the refusal.
            if (GetParam() == zt::EngineKind::Postgres) {
                // The server's other sessions write meanwhile, and are refused.
                EXPECT_TRUE(refused("UPDATE drfiles SET msgid = 99 WHERE fid = 500"));
            }
        }
        // The pass object has already gone out of scope here, while the write it let through is
        // still undecided.
        if (keep) c.CommitTrans();
        else c.RollbackTrans();
        EXPECT_EQ(row("SELECT filesize FROM drfilehistory WHERE fid = 500", 1),
                  std::vector<std::string>{keep ? "1" : "0"});
        // Asked again after the end of the transaction, now on both engines, with an update of the
        // drawing and a delete of its version.
        EXPECT_TRUE(refused("UPDATE drfiles SET msgid = 99 WHERE fid = 500"));
        EXPECT_TRUE(refused("DELETE FROM drfilehistory WHERE fid = 500"));
        std::string error;
        // The very connection that held the pass is refused as well, so nothing of the pass is
        // left on the session after a commit or a rollback.
        EXPECT_FALSE(conn().db().Execute("UPDATE drfilehistory SET filesize = 99 WHERE fid = 500", &error));
        EXPECT_TRUE(dataaccess::IsMovedOutRefusal(error)) << error;
    }
}

ZT_INSTANTIATE_ENGINES(MovedOut);

}  // namespace
