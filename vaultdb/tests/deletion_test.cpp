// Deleting stored drawings through Vaultdb.so: whole drawings with their
// source drawing when it is no longer used, chosen versions, lists of
// drawings with the references messages still need, on the main catalog and
// with BLOB rows on a storage server, and what a refused statement leaves.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "checkin_support.h"
#include "testing/fixtures.h"
#include "ui/test_driver.h"

namespace {

class Deletion : public vt::CheckinTest {
protected:
    std::string n(const std::string& sql) { return column(sql).at(0); }
    // The road, without the rights rows its new drawings were stored with:
    // the deletions below count the rows these tests make themselves.
    Road roadWithoutRights(bool distributed) {
        Road road = walkRoad(distributed);
        exec("delete from security");
        return road;
    }
    std::string f(int id) const { return std::to_string(id); }
    // Rows of the drawing in the tables a deletion empties.
    std::string drawingRows(int fid) {
        return n("select count(*) from drfiles where fid = " + f(fid)) +
               n("select count(*) from drattributes where fid = " + f(fid)) +
               n("select count(*) from drfilehistory where fid = " + f(fid)) +
               n("select count(*) from security where fid = " + f(fid)) +
               n("select count(*) from batchprnstat where fid = " + f(fid)) +
               n("select count(*) from drxrefoptimize where flag = 0 and fid = " + f(fid));
    }
    std::string sourceRows(int id) {
        return n("select count(*) from drsrcfiles where id = " + f(id)) +
               n("select count(*) from drfilexref where flag = 1 and fid = " + f(id)) +
               n("select count(*) from drxrefoptimize where flag = 1 and fid = " + f(id));
    }
    void extras(int fid) {
        exec("insert into security (fid, userid, flag) values (?, 1, 1)", {fid});
        exec("insert into batchprnstat (fid, uid, papercount) values (?, 1, 2)", {fid});
    }
    // Whether the storage server still holds the BLOB row.
    bool onServer(const char* table, const char* key, int id) {
        return VT_BIND(lib(), LoadFileSizeFromDatabase1)(table, key, std::string(table) == "DrSrcFiles" ? "srcfblob" : "fblob",
                                                        id, true, server_.c_str()) > 0;
    }
    std::array<int, 256> entries(std::initializer_list<int> values) {
        std::array<int, 256> a{};
        std::copy(values.begin(), values.end(), a.begin());
        return a;
    }
};

TEST_P(Deletion, WholeDrawingTakesItsSourceWithTheLastOne) {
    for (const bool distributed : {false, true}) {
        SCOPED_TRACE(distributed ? "distributed" : "main");
        const Road road = roadWithoutRights(distributed);
        ASSERT_FALSE(HasFatalFailure());
        for (int fid : road.fids) extras(fid);
        auto del = VT_BIND(lib(), DeleteDBfile);
        auto none = entries({});

        ASSERT_TRUE(del(road.fids[0], none.data(), true, 0));
        EXPECT_EQ(drawingRows(road.fids[0]), "000000");
        EXPECT_EQ(drawingRows(road.fids[1]), "111111");
        EXPECT_EQ(sourceRows(road.sourceId), "111") << "still used by the second drawing";
        if (distributed) {
            EXPECT_FALSE(onServer("DrFileHistory", "fid", road.fids[0]));
            EXPECT_TRUE(onServer("DrSrcFiles", "id", road.sourceId));
        }

        ASSERT_TRUE(del(road.fids[1], none.data(), true, 0));
        EXPECT_EQ(drawingRows(road.fids[1]), "000000");
        EXPECT_EQ(sourceRows(road.sourceId), "000");
        if (distributed) {
            EXPECT_FALSE(onServer("DrFileHistory", "fid", road.fids[1]));
            EXPECT_FALSE(onServer("DrSrcFiles", "id", road.sourceId));
        }
        // A drawing without a row: its other rows go, no source is touched.
        extras(77);
        EXPECT_TRUE(del(77, none.data(), true, 0));
        EXPECT_EQ(drawingRows(77), "000000");
        wipeDrawings();
    }
}

TEST_P(Deletion, ChosenVersionsOnly) {
    const Road road = roadWithoutRights(true);
    ASSERT_FALSE(HasFatalFailure());
    const int fid = road.fids[0];
    extras(fid);
    for (int v : {1, 2}) {
        ASSERT_EQ(VT_BIND(lib(), AddNewDrFileHistory)(fid, v, 0, 1, 2, "23", ""), 0);
        ASSERT_TRUE(VT_BIND(lib(), writeFileToDbtab)(fid, frameFile(0).c_str(), "drfilehistory", 1));
        exec("insert into drxrefoptimize (id, fid, version, xrefid, name, flag) values (?, ?, ?, 0, 'x', 0)",
             {100 + v, fid, v});
    }
    auto chosen = entries({1, 3, 9});  // versions 0 and 2; version 8 is not there
    ASSERT_TRUE(VT_BIND(lib(), DeleteDBfile)(fid, chosen.data(), false, 1));
    EXPECT_EQ(column("select version from drfilehistory where fid = " + f(fid)), std::vector<std::string>{"1"});
    EXPECT_EQ(column("select version from drxrefoptimize where flag = 0 and fid = " + f(fid)),
              std::vector<std::string>{"1"});
    EXPECT_EQ(n("select lastversion from drfiles where fid = " + f(fid)), "1");
    EXPECT_EQ(drawingRows(fid), "111111");
    auto onServer2 = [&](int version) {
        return VT_BIND(lib(), LoadFileSizeFromDatabase2)("DrFileHistory", "fid", "version", "fblob", fid, version,
                                                         true, server_.c_str()) > 0;
    };
    EXPECT_FALSE(onServer2(0));
    EXPECT_TRUE(onServer2(1));
    EXPECT_FALSE(onServer2(2));
    EXPECT_TRUE(onServer("DrFileHistory", "fid", road.fids[1]));
}

TEST_P(Deletion, ListsOfDrawings) {
    const Road road = roadWithoutRights(false);
    ASSERT_FALSE(HasFatalFailure());
    auto del = VT_BIND(lib(), DeleteSomeSrcfile);
    const int a = road.fids[0], b = road.fids[1];

    // A first entry of 0 with the source: nothing at all.
    auto skipped = entries({0, a, b});
    EXPECT_TRUE(del(skipped.data(), true));
    EXPECT_EQ(drawingRows(a), "111001");

    // The source stays while a drawing outside the list uses it.
    auto first = entries({a});
    ASSERT_TRUE(del(first.data(), true));
    EXPECT_EQ(drawingRows(a), "000000");
    EXPECT_EQ(sourceRows(road.sourceId), "111");

    // The second drawing is a message's attachment: its links and the source's references stay.
    exec("insert into intermsg_files (id, msgid, fileid) values (1, 1, ?)", {b});
    auto second = entries({b});
    ASSERT_TRUE(del(second.data(), true));
    EXPECT_EQ(drawingRows(b), "000001");
    EXPECT_EQ(sourceRows(road.sourceId), "011");
}

TEST_P(Deletion, ListWithoutSourceKeepsSourcesAndServerRows) {
    const Road road = roadWithoutRights(true);
    ASSERT_FALSE(HasFatalFailure());
    auto list = entries({road.fids[0], -3, road.fids[1]});
    ASSERT_TRUE(VT_BIND(lib(), DeleteSomeSrcfile)(list.data(), false));
    for (int fid : road.fids) {
        EXPECT_EQ(drawingRows(fid), "000000");
        EXPECT_TRUE(onServer("DrFileHistory", "fid", fid));
    }
    EXPECT_EQ(sourceRows(road.sourceId), "111");
}

// A refused statement in the main catalog leaves both catalogs as they were:
// the storage server's rows go only after the main catalog's commit.
TEST_P(Deletion, RefusedDeletionLeavesEverything) {
    const Road road = roadWithoutRights(true);
    ASSERT_FALSE(HasFatalFailure());
    const auto before = snapshot();
    auto none = entries({});
    auto list = entries({road.fids[0], road.fids[1]});
    struct Case {
        const char* table;
        std::function<bool()> run;
    } cases[] = {
        {"drfiles", [&] { return VT_BIND(lib(), DeleteDBfile)(road.fids[1], none.data(), true, 0); }},
        {"drsrcfiles", [&] {
             VT_BIND(lib(), DeleteDBfile)(road.fids[0], none.data(), true, 0);
             return VT_BIND(lib(), DeleteDBfile)(road.fids[1], none.data(), true, 0);
         }},
        {"drfiles", [&] { return VT_BIND(lib(), DeleteSomeSrcfile)(list.data(), true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        catalog().refuse("zt_refuse_delete", "DELETE", c.table);
        EXPECT_FALSE(c.run());
        catalog().dropTrigger("zt_refuse_delete", c.table);
        EXPECT_TRUE(onServer("DrFileHistory", "fid", road.fids[1]));
        EXPECT_TRUE(onServer("DrSrcFiles", "id", road.sourceId));
        EXPECT_EQ(sourceRows(road.sourceId), "111");
    }
    EXPECT_EQ(drawingRows(road.fids[1]), "111001");
    EXPECT_NE(snapshot(), before);  // the first drawing of the second case went
}

// A project whose storage server does not answer: its files are not stored
// and its drawings not deleted, and the user is told nothing.
TEST_P(Deletion, UnreachableStorageServerChangesNothing) {
    const Road road = roadWithoutRights(false);
    ASSERT_FALSE(HasFatalFailure());
    const std::string down = catalog().downServerName();
    exec("insert into dbconfig (id, serverip, servername) values (2, ?, 'down')", {down});
    exec("update projects set db_status = 1, db_sn = ? where id = 1", {down});
    ASSERT_TRUE(VT_BIND(lib(), WriteSetupdesk)("dbLink", "1"));
    ui::TestDriver driver;
    const auto before = snapshot();
    EXPECT_FALSE(VT_BIND(lib(), writeFileToDbtab)(road.fids[0], frameFile(1).c_str(), "drfilehistory", 1));
    auto none = entries({});
    auto versions = entries({1});
    auto list = entries({road.fids[0]});
    EXPECT_FALSE(VT_BIND(lib(), DeleteDBfile)(road.fids[0], none.data(), true, 0));
    EXPECT_FALSE(VT_BIND(lib(), DeleteDBfile)(road.fids[0], versions.data(), false, 0));
    EXPECT_FALSE(VT_BIND(lib(), DeleteSomeSrcfile)(list.data(), true));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(drawingRows(road.fids[0]), "111001");
    EXPECT_TRUE(driver.Messages().empty());
}

ZT_INSTANTIATE_ENGINES(Deletion);

}  // namespace
