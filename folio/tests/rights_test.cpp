// Right checks with their codes, and where a drawing's stored files live.
#include "dataaccess/ado_wrapper.h"
#include "folio_support.h"
#include "query/rights.h"
#include "testing/system_catalog.h"

namespace {

// Each test starts from the rows SetUp inserts, kept on separate users so that one reason for a
// right does not hide another: 1001 is the manager, 1002 holds rights, 1003 is a plain project
// member and 1004 an organizer.
class RightsTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // inserts would still run.
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (1001, 'm', 'm', 1)");
        sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (1002, 'h', 'h', 0)");
        sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (1003, 'n', 'n', 0)");
        sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (1004, 'o', 'o', 0)");
        sql("INSERT INTO roles (id, name) VALUES (501, 'docs')");
        // Right 172 reaches 1002 in two steps: role_user puts him in role 501 and role_right gives
        // that role the right.
        sql("INSERT INTO role_user (roleid, userid) VALUES (501, 1002)");
        sql("INSERT INTO role_right (roleid, rightid) VALUES (501, 172)");
        // Both files lie in folder 5 and differ in creator, so asking for 1002 about 71 and then
        // 72 changes the answer from 2 to 3.
        sql("INSERT INTO docfiles (fid, cid, name, created_by) VALUES (71, 5, 'a.doc', 1002)");
        sql("INSERT INTO docfiles (fid, cid, name, created_by) VALUES (72, 5, 'b.doc', 1003)");
        sql("INSERT INTO drfiles (fid, name, pid, filetype, create_by) VALUES (81, 'd', 60, 1, 1002)");
        sql("INSERT INTO projects (id, name, pstatus, organizer) VALUES (60, 'p', 0, 1004)");
        sql("INSERT INTO assign (pid, userid) VALUES (60, 1003)");
        sql("INSERT INTO project_rights (pid, userid, funid) VALUES (60, 1002, 180)");
        sql("INSERT INTO project_rights (pid, userid, funid) VALUES (60, 1002, 85)");
    }
};

TEST_P(RightsTest, CheckPermissionCodes) {
    // want is 0 for a right not held, 1 for a yes without an ownership answer, 2 for the creator
    // and 3 for somebody else's file.
    struct Case {
        int user, right, file, folder;
        unsigned char doc;
        int want;
    } cases[] = {
        {1001, 999, 72, 5, 1, 1},   // a system manager: no ownership asked
        {1002, 172, -1, -1, 0, 1},  // held, no document
        {1002, 172, 71, 5, 1, 2},   // held, created it
        {1002, 172, 72, 5, 1, 3},   // held, someone else's
        {1002, 172, 81, 0, 1, 2},   // the archived drawing
        {1003, 172, 72, 5, 1, 0},   // not held, own document or not
        {1003, 172, -1, -1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folio::checkPermission(c.user, c.right, c.file, c.folder, c.doc), c.want)
            << c.user << " " << c.right << " " << c.file << "/" << c.folder;
    EXPECT_EQ(folio::IsSysManager(1001), 1);
    EXPECT_EQ(folio::IsSysManager(1002), 0);
    EXPECT_EQ(folio::IsSysManager(4242), 0);
}

TEST_P(RightsTest, CheckProjPermissionCodes) {
    // Refusal is -1 here, where checkPermission returns 0, so a caller cannot test both results
    // the same way.
    struct Case {
        int project, user, function, file, folder;
        unsigned char doc;
        int want;
    } cases[] = {
        {60, 1001, 180, 1, 5, 1, 1},   // system manager
        {60, 1004, 180, 1, 5, 1, 1},   // organizer
        {60, 1002, 180, -1, -1, 0, 1}, // holds the function
        {60, 1002, 85, -1, -1, 0, 1},  // function 85 too: only Helmdesk's export refuses it
        {60, 1003, 180, -1, -1, 0, -1},  // member, no document asked
        {60, 1003, 180, 72, -1, 1, 3},   // member, no file tested
        {60, 1003, 180, 72, 5, 1, 2},    // member and creator
        {60, 1003, 180, 71, 5, 1, 3},
        {61, 1003, 180, 72, 5, 1, -1},   // no member there
        {60, 4242, 180, 72, 5, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folio::checkProjPermission(c.project, c.user, c.function, c.file, c.folder, c.doc), c.want)
            << c.project << " " << c.user << " " << c.file << "/" << c.folder << " doc " << int(c.doc);
}

TEST_P(RightsTest, DrawingsOfADistributedProjectLiveOnItsServerUnlessItIsTheWorkstationsOwn) {
    ASSERT_TRUE(catalog().addDistributedServer("store1"));
    const std::string store = catalog().distributedServerName("store1");
    exec("INSERT INTO drfiles (fid, name, pid, filetype) VALUES (90, 'x', 60, 0)");
    std::string server = "untouched";
    EXPECT_EQ(folio::isdbLinkServer(-1, server), 0);
    EXPECT_EQ(server, "untouched");
    // The stored name gets a blank on both sides; the comparison further down must still match it,
    // while the string handed back keeps the blanks.
    exec("UPDATE projects SET db_status = 1, db_sn = ? WHERE id = 60", {" " + store + " "});
    // A missing setting counts as off, as does " 0"; " 1 " turns the lookup on in spite of its
    // blanks.
    removeSetting("dbLink");
    EXPECT_EQ(folio::isdbLinkServer(90, server), 0);
    setSetting("dbLink", " 0");
    EXPECT_EQ(folio::isdbLinkServer(90, server), 0);
    setSetting("dbLink", " 1 ");
    // The workstation's own server is not listed: every distributed project counts.
    EXPECT_EQ(folio::isdbLinkServer(90, server), 1);
    EXPECT_EQ(server, " " + store + " ");
    // Listed by name, with the project's server as its address in other case.
    std::string upper = store;
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    exec("INSERT INTO dbconfig (id, serverip, servername) VALUES (4, ?, ?)", {upper, catalog().server()});
    EXPECT_EQ(folio::isdbLinkServer(90, server), 0);
    // The row still names the workstation's server but with another address, so the project's
    // server is foreign again.
    exec("UPDATE dbconfig SET serverip = 'elsewhere' WHERE id = 4");
    EXPECT_EQ(folio::isdbLinkServer(90, server), 1);
    // db_sn still holds the server's name: db_status alone ends the distribution.
    exec("UPDATE projects SET db_status = 0 WHERE id = 60");
    EXPECT_EQ(folio::isdbLinkServer(90, server), 0);
}

TEST_P(RightsTest, AHistoryRowGoesOnlyToAListedServer) {
    ASSERT_TRUE(catalog().addDistributedServer("store2"));
    const std::string store = catalog().distributedServerName("store2");
    {
        dataaccess::CAdoDatabase db;
        // The server exists, but no dbconfig row lists it yet, and that alone makes the call fail.
        EXPECT_FALSE(folio::InsertLinkedFileHistory(db, store, 33));
    }
    exec("INSERT INTO dbconfig (id, serverip, servername) VALUES (5, ?, 'store2')", {store});
    dataaccess::CAdoDatabase db;
    EXPECT_TRUE(folio::InsertLinkedFileHistory(db, store, 33));
    // Success leaves the caller's connection open, so closing it is the caller's job.
    EXPECT_TRUE(db.IsOpen());
    db.Close();
    EXPECT_EQ(countOnServer(store, "DrFileHistory"), 1);
    dataaccess::CAdoDatabase down;
    exec("INSERT INTO dbconfig (id, serverip, servername) VALUES (6, ?, 'down')", {catalog().downServerName()});
    // Row 6 lists this server, so the failure comes from reaching it and not from the missing
    // entry tested above.
    EXPECT_FALSE(folio::InsertLinkedFileHistory(down, catalog().downServerName(), 34));
}

ZT_INSTANTIATE_ENGINES(RightsTest);

}  // namespace
