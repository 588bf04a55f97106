// Users' rights on drawings, the title-block texts of a list of drawings and
// the two permission questions, through the loaded library.
#include <gtest/gtest.h>

#include "frame_support.h"
#include "ui/test_driver.h"

namespace {

// Checks who may open a drawing and what a list of drawings tells the current user. The fixture
// sets up a secret drawing, a public one and one without a version row, with rights that are
// unlimited, still running or just run out. isUserHadRight and writePapersForCurUser read the same
// security rows but answer differently on a missing version and on an expired limit, so the tests
// put them side by side. The value below is what the list reader gives for no right at all.
constexpr unsigned kNone = static_cast<unsigned>(-1);

class DrawingSecurity : public vt::EngineTest {
protected:
    void SetUp() override {
        vt::EngineTest::SetUp();
        if (IsSkipped()) return;
        for (int id : {10, 11, 12, 14, 15})
            sql("INSERT INTO users (userid, firstname, priority) VALUES (" + std::to_string(id) +
                ", 'u" + std::to_string(id) + "', 0)");
        sql("INSERT INTO users (userid, firstname, priority) VALUES (13, 'boss', 1)");
        // 1 secret, 2 public, 3 without a version row.
        sql("INSERT INTO DrFiles (fid, name, create_by) VALUES (1, 'one', 11)");
        sql("INSERT INTO DrFiles (fid, name, create_by) VALUES (2, 'two', 10)");
        sql("INSERT INTO DrFiles (fid, name, create_by) VALUES (3, 'three', 10)");
        sql("INSERT INTO DrFileHistory (fid, version, security) VALUES (1, 0, 1)");
        sql("INSERT INTO DrFileHistory (fid, version, security) VALUES (1, 1, 1)");
        sql("INSERT INTO DrFileHistory (fid, version, security) VALUES (2, 0, 0)");
        sql("INSERT INTO DrAttributes (fid, sid, pid, a6, a7, a8) VALUES (1, 1, 40, 'T', ' N-1 ', '  Plan A  ')");
        sql("INSERT INTO DrAttributes (fid, sid, pid, a6, a7, a8) VALUES (3, 1, 41, 'T3', 'N-3', 'Plan C')");
        win::DateTime now;
        ASSERT_EQ(VT_BIND(lib(), GetServerTime)(now), 1);
        win::DateTime later = now;
        later.year += 1;
        // flag 1 grants reading and writing, 0 reading only. ctr_time is the end of the right; an
        // empty SqlParam sets none. It is taken from the server's clock, so a different clock on
        // the test machine does not matter.
        const char* insert = "INSERT INTO security (fid, userid, flag, ctr_time) VALUES (?, ?, ?, ?)";
        exec(insert, {1, 10, 1, vaultdb::SqlParam()});
        exec(insert, {1, 11, 0, vaultdb::SqlParam()});
        // The limit is the server's time now: by the time it is read it has come.
        exec(insert, {1, 14, 1, now});
        exec(insert, {1, 15, 0, later});
        exec(insert, {3, 10, 1, vaultdb::SqlParam()});
    }
    int rowsOf(int fid, int user) {
        return std::stoi(column("SELECT COUNT(*) FROM security WHERE fid = " + std::to_string(fid) +
                                " AND userid = " + std::to_string(user)).at(0));
    }
};

TEST_P(DrawingSecurity, EachCaseForTheOpenerAndTheListReader) {
    struct Case {
        int fid, user;
        int opens;        // isUserHadRight
        // 1 stands for read and write, 0 for read only, kNone for no right. Opening needs the 1 on
        // a secret drawing: user 11 may read it in the list but is refused by the opener.
        unsigned right;   // writePapersForCurUser
        const char* name;
        const char* what;
    } cases[] = {
        {1, 10, 1, 1, "Plan A", "secret, read and write"},
        {1, 11, 0, 0, "", "secret, read only"},
        {1, 12, 0, kNone, "", "secret, not listed"},
        {1, 13, 1, 1, "Plan A", "system manager, not listed"},
        {1, 15, 0, 0, "", "read only, limit not reached"},
        {2, 12, 1, 1, "", "public, no attribute row"},
        {3, 12, 0, 1, "", "no version row: secret to open, public in the list"},
        {3, 10, 1, 1, "Plan C", "no version row, listed read and write"},
        {99, 12, 0, 1, "", "no drawing at all"},
    };
    auto opens = VT_BIND(lib(), isUserHadRight);
    auto write = VT_BIND(lib(), writePapersForCurUser);
    ui::TestDriver driver;
    for (const auto& c : cases) {
        // When opening is allowed the old text must be replaced, even by an empty name, as for
        // drawing 2, which has no attribute row. On refusal the name is not checked.
        std::string name = "stale";
        EXPECT_EQ(opens(c.fid, c.user, name), c.opens) << c.what;
        if (c.opens == 1) {
            EXPECT_EQ(name, c.name) << c.what;
        }
        std::vector<unsigned> rights{77};
        EXPECT_EQ(write(c.user, {static_cast<unsigned>(c.fid)}, rights), 1) << c.what;
        EXPECT_EQ(rights, (std::vector<unsigned>{77, c.right})) << c.what;
    }
    EXPECT_TRUE(driver.Messages().empty());
    std::string name;
    // A negative fid is refused even to the system manager.
    EXPECT_EQ(opens(-1, 13, name), 0);
}

TEST_P(DrawingSecurity, AnExpiredLimitIsNoRightAndIsDeletedOnlyByTheListReader) {
    auto opens = VT_BIND(lib(), isUserHadRight);
    auto write = VT_BIND(lib(), writePapersForCurUser);
    ui::TestDriver driver;
    std::string name;
    // The opener has to come first: it refuses the expired right but leaves the row, while the
    // list reader deletes it and would leave nothing to test.
    EXPECT_EQ(opens(1, 14, name), 0);
    EXPECT_EQ(rowsOf(1, 14), 1);
    EXPECT_TRUE(driver.Messages().empty());

    std::vector<unsigned> rights;
    EXPECT_EQ(write(14, {1, 2}, rights), 1);
    EXPECT_EQ(rights, (std::vector<unsigned>{kNone, 1}));
    ASSERT_EQ(driver.MessageTexts(), std::vector<std::string>{"你的图纸使用权限已经到期！"});
    EXPECT_EQ(rowsOf(1, 14), 0);
    EXPECT_EQ(rowsOf(1, 10), 1);

    driver.ClearMessages();
    rights.clear();
    // With the row gone the user is simply not listed: the same kNone, but no second message.
    EXPECT_EQ(write(14, {1}, rights), 1);
    EXPECT_EQ(rights, std::vector<unsigned>{kNone});
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_P(DrawingSecurity, PaperAttributesStayAlignedByIndex) {
    auto read = VT_BIND(lib(), getPaperAtt);
    vaultdb::PaperAttList list;
    // Every output list gets one entry for each fid. Drawing 2 has no attribute row and gets 0 and
    // empty texts, so index 1 still means drawing 2 throughout.
    list.fids = {1, 2};
    ASSERT_EQ(read(list), 1);
    EXPECT_EQ(list.securities, (std::vector<unsigned>{1, 0}));
    EXPECT_EQ(list.pids, (std::vector<unsigned>{40, 0}));
    EXPECT_EQ(list.drawingTypes, (std::vector<std::string>{"T", ""}));
    EXPECT_EQ(list.drawingNumbers, (std::vector<std::string>{"N-1", ""}));
    EXPECT_EQ(list.drawingNames, (std::vector<std::string>{"Plan A", ""}));

    // Without a drawing-type attribute the types read empty.
    sql("UPDATE attributes SET required = 0 WHERE id = 6");
    vaultdb::PaperAttList noTypes;
    noTypes.fids = {1};
    ASSERT_EQ(read(noTypes), 1);
    EXPECT_EQ(noTypes.drawingTypes, std::vector<std::string>{""});
    EXPECT_EQ(noTypes.drawingNumbers, std::vector<std::string>{"N-1"});
    EXPECT_EQ(noTypes.drawingNames, std::vector<std::string>{"Plan A"});

    // A drawing without a version row ends the list; what came before stays.
    vaultdb::PaperAttList partial;
    // Drawing 3 has attributes but no version row, so reading stops there and drawing 2 behind it
    // is not reached.
    partial.fids = {1, 3, 2};
    EXPECT_EQ(read(partial), 0);
    EXPECT_EQ(partial.pids, std::vector<unsigned>{40});
    EXPECT_EQ(partial.drawingNames.size(), 1u);

    // Unlike the drawing type, the number attribute cannot be missing: the call fails before the
    // first drawing is added.
    sql("UPDATE attributes SET required = 0 WHERE id = 7");
    vaultdb::PaperAttList one;
    one.fids = {1};
    EXPECT_EQ(read(one), 0);
    EXPECT_TRUE(one.pids.empty());
}

TEST_P(DrawingSecurity, PdfAndSettingPermissions) {
    sql("INSERT INTO roles (id, name, remark) VALUES (5, 'Printer', '')");
    sql("INSERT INTO role_right (roleid, rightid) VALUES (5, 216)");
    sql("INSERT INTO role_user (roleid, userid) VALUES (5, 11)");
    // Despite its name, 1 means allowed: user 11 gets it through role 5, user 13 as system
    // manager, and user 10 has neither.
    auto pdf = VT_BIND(lib(), IsNotUserUseDWGToPDF);
    EXPECT_EQ(pdf(13), 1);  // a system manager without roles
    EXPECT_EQ(pdf(11), 1);
    EXPECT_EQ(pdf(10), 0);

    auto settings = VT_BIND(lib(), checkSettingPermission);
    auto login = VT_BIND(lib(), WriteUID);
    struct Case {
        int user;
        long fid;
        bool allowed;
    } cases[] = {{-1, 1, false}, {11, 1, true}, {10, 1, false}, {13, 1, true}, {10, 2, true}};
    for (const auto& c : cases) {
        // checkSettingPermission takes only the fid and judges the user set here, so this must
        // come first. User 10 may change drawing 2, which he created, but not drawing 1, although
        // he holds read and write on it.
        login(c.user);
        EXPECT_EQ(settings(c.fid), c.allowed) << c.user << " on " << c.fid;
    }
}

ZT_INSTANTIATE_ENGINES(DrawingSecurity);

}  // namespace
