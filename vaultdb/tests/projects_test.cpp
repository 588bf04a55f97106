// The project exports of Vaultdb.so, bound by name, on the shared connection.
#include <gtest/gtest.h>

#include <cmath>

#include "frame_support.h"
#include "ui/test_driver.h"

namespace {

// Parameterised fixture for the project exports. The tests check a call both by its return value
// and by reading the tables with SQL, so a call that answers well but writes wrongly still fails.
class Projects : public vt::EngineTest {
protected:
    // Returns the new project's id, which the tests hand on as the next parent. A parent of 0
    // makes the first argument false and so gives a root. The fees 1.5 and 0.25 are in units of
    // ten thousand.
    int add(const char* name, int parent) {
        return VT_BIND(lib(), addNewPrj)(parent != 0, parent, name, "N1", 1, 2004, 3, 5, "owner", 1,
                                         1, 1.5f, 0.25f, 3, 1, 9.5f, 3.0f, 100.0f, 20.0f, "", 1, 1,
                                         -1, "", false);
    }
};

TEST_P(Projects, ATreeIsBuiltWalkedChangedAndDeleted) {
    // The declarators are initialised from left to right, so A's id exists before B needs it as
    // parent, and B's before C's.
    const int a = add("A", 0), b = add("B", a), c = add("C", b);
    ASSERT_GT(c, b);
    std::string path;
    EXPECT_EQ(VT_BIND(lib(), getProjNames)(c, path), 1);
    EXPECT_EQ(path, "C^B^A");
    // 1.5 × 10000 = 15000 and 0.25 × 10000 = 2500; a count of 3 means that the whole tree was
    // stored with these fees.
    EXPECT_EQ(column("SELECT count(*) FROM projects WHERE charge = 15000 AND nocharge = 2500"),
              std::vector<std::string>{"3"});

    std::string d1, d2, d3, d4, d5;
    EXPECT_EQ(VT_BIND(lib(), getChildPrj)(a, d1, d2, d3, d4, d5), 1);
    const std::string ids[] = {std::to_string(a), std::to_string(b), std::to_string(c)};
    EXPECT_EQ(d1, "pid = " + ids[0] + " or pid = " + ids[1] + " or pid = " + ids[2]);
    EXPECT_EQ(d5, "pid != " + ids[0] + " and pid != " + ids[1] + " and pid != " + ids[2]);
    std::vector<unsigned> out;
    EXPECT_EQ(VT_BIND(lib(), getMultiLevelPrjIDs)({unsigned(c), unsigned(a)}, out), 1);
    // An id expands to its ancestors, nearest first, and then itself: C gives B, A, C and A gives
    // A. The second A stays, so callers must expect duplicates.
    EXPECT_EQ(out, (std::vector<unsigned>{unsigned(b), unsigned(a), unsigned(c), unsigned(a)}));

    std::vector<vaultdb::IdNameItem> children;
    EXPECT_EQ(VT_BIND(lib(), getChildProjects)(a, children), 1);
    // Just the direct child counts here; C, a grandchild of A, is left out.
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].name, "B");

    EXPECT_EQ(VT_BIND(lib(), changePrjStates)({unsigned(a), unsigned(b), unsigned(c)}, 1), 1);
    vaultdb::ProjectInfo info;
    EXPECT_EQ(VT_BIND(lib(), getProject)(b, info), 1);
    EXPECT_EQ(info.PStatus, 1);
    // Month and day carry no leading zero: 2004, 3, 5 becomes 2004年3月5日.
    EXPECT_EQ(info.BeginTime, "2004年3月5日");

    // C goes with its parent B, so of three projects just A is left.
    EXPECT_EQ(VT_BIND(lib(), deleteProject)(b, -1), 1);
    EXPECT_EQ(column("SELECT count(*) FROM projects"), std::vector<std::string>{"1"});
    // A zero here needs the level rows of B and C to have gone with the deletion as well as A's
    // own.
    VT_BIND(lib(), rollAddPrjData)(a);
    EXPECT_EQ(column("SELECT count(*) FROM project_levels"), std::vector<std::string>{"0"});
}

// Fees are given in ten thousand yuan of single precision and stored in yuan
// to the fen as they were typed; one beyond the column is refused.
TEST_P(Projects, FeesAreStoredAsTyped) {
    // Hides the fixture's helper of the same name, so that the fees vary; the projects made here
    // are all roots.
    auto add = [&](const char* name, float charge, float noCharge) {
        return VT_BIND(lib(), addNewPrj)(false, 0, name, "N1", 1, 2004, 3, 5, "owner", 1, 1, charge, noCharge, 3, 1,
                                         9.5f, 3.0f, 100.0f, 20.0f, "", 1, 1, -1, "", false);
    };
    // Floats of this size lie 65536 apart. This one times 10000 is 9999999959040000, sixteen
    // digits; the next would need seventeen.
    const float largest = 999999995904.0f;  // the largest single-precision fee the column holds
    const struct {
        const char* name;
        float charge, noCharge;
        // Pasted into the WHERE clause below, so the database compares the amounts exactly.
        // 1234.57f is really about 1234.569946, and a plain product would give 12345699.46 instead
        // of the 12345700 expected.
        const char* stored;  // charge and nocharge, yuan
    } cases[] = {
        {"A", 1234.57f, 12345.67f, "charge = 12345700 AND nocharge = 123456700"},
        {"B", 1.5f, 0.25f, "charge = 15000 AND nocharge = 2500"},
        {"C", 0.01f, 99999.99f, "charge = 100 AND nocharge = 999999900"},
        {"D", largest, 0.0f, "charge = 9999999959040000 AND nocharge = 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = add(c.name, c.charge, c.noCharge);
        ASSERT_GT(id, 0);
        EXPECT_EQ(column("SELECT count(*) FROM projects WHERE id = " + std::to_string(id) + " AND " + c.stored),
                  std::vector<std::string>{"1"});
    }
    // The neighbouring float, 1000000061440; the second argument just sets the direction.
    const float beyond = std::nextafter(largest, 2e12f);
    EXPECT_EQ(add("E", beyond, 0.0f), -1);
    // The limit holds for the second fee too, and on the negative side.
    EXPECT_EQ(add("F", 0.0f, -beyond), -1);
    // Four rows in both tables are the accepted cases; a refused fee leaves neither a project nor
    // a level row.
    EXPECT_EQ(column("SELECT count(*) FROM projects"), std::vector<std::string>{"4"});
    EXPECT_EQ(column("SELECT count(*) FROM project_levels"), std::vector<std::string>{"4"});
}

TEST_P(Projects, DeletionOnAStorageServerThatIsDownAsksNothingAndKeepsAll) {
    const bool sqlite = catalog().kind() == zt::EngineKind::Sqlite;
    // Sqlite gets a name and the other engine a local port where no server is expected to listen.
    const std::string down = sqlite ? "offline" : "127.0.0.1:1";
    const int a = add("A", 0);
    auto run = VT_BIND(lib(), ExecuteSQL);
    auto exec = [&](const std::string& sql) {
        std::string error;
        EXPECT_TRUE(run(sql, &error)) << sql << ": " << error;
    };
    exec("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('dbLink', '1')");
    exec("INSERT INTO dbconfig (id, serverip, servername) VALUES (3, '" + down + "', 'down')");
    // The project must carry the same server text as the dbconfig row, or it would not be tied to
    // the server that is down.
    exec("UPDATE projects SET db_status = 1, db_sn = '" + down + "'");
    exec("INSERT INTO drfiles (fid, pid) VALUES (1, " + std::to_string(a) + ")");

    ui::TestDriver driver;
    // The answer is queued before the deletion, because the message comes up inside that call.
    driver.Answer(ui::IDOK);
    EXPECT_EQ(VT_BIND(lib(), deleteProject)(a, -1), -1);
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].text, "无法连接分布式服务器！请检查服务器是否启动！");
    EXPECT_EQ(driver.Messages()[0].caption, "提示信息");
    // An OK button alone means the user is told, not asked; the row counts below show that nothing
    // was deleted first.
    EXPECT_EQ(driver.Messages()[0].buttons(), ui::MB_OK);
    EXPECT_EQ(column("SELECT count(*) FROM projects"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("SELECT count(*) FROM drfiles"), std::vector<std::string>{"1"});

    // Keeping the drawing rows needs no server.
    driver.ClearMessages();
    EXPECT_EQ(VT_BIND(lib(), deleteProject)(a, 0), 1);
    EXPECT_TRUE(driver.Messages().empty());
    EXPECT_EQ(column("SELECT count(*) FROM projects"), std::vector<std::string>{"0"});
}

// TEST_P bodies run only when the suite is instantiated, here over the engines.
ZT_INSTANTIATE_ENGINES(Projects);

}  // namespace
