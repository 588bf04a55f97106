// Deleting a project with its sub-projects and everything that hangs on them.
#include <gtest/gtest.h>

#include <atomic>

#include "base_support.h"
#include "dbops/projects/deletion.h"
#include "dbops/projects/tree.h"
#include "dbops/sql/conn.h"
#include "testing/loopback_listener.h"
#include "testing/project_seed.h"

namespace {

class ProjectDelete : public bt::CatalogTest {
protected:
    // Project 5 with sub-project 7 (below it 9); project 20 stays.
    void seed() {
        for (const std::string& sql : zt::ProjectSetSeed()) exec(sql);
    }
    // Rows per table: {table, rows of the kept project 20 only?}.
    int rows(const char* table) { return count(table); }

    // Tables whose rows go with the project in every file mode. Add a table here only if the
    // cascade clears it whatever the mode.
    static constexpr const char* kOther[] = {
        "projects", "project_levels", "assign", "stemplates", "stattribute", "doccatalogs",
        "docfiles", "drtempfiles", "project_account", "intermsg", "intermsg_files",
        "intermsg_dests", "project_rights", "plan_summary", "plan_details"};
    // Tables that the cascade clears only when the file mode is negative.
    static constexpr const char* kFiles[] = {"drfiles", "drfilehistory", "drsrcfiles",
                                             "drfilexref", "drattributes"};
    // Rows the seed gives each project in a table. Four projects are seeded, so an untouched table
    // holds four times this number, and one cleared for 5, 7 and 9 holds it once, for project 20.
    // For drfilexref that is 8 and 2.
    int perProject(const char* table) {
        const std::string t = table;
        return t == "stemplates" || t == "stattribute" || t == "drfilexref" ? 2 : 1;
    }

    // The storage server project 5 keeps its drawing contents on.
    std::string serverName;
    using zt::DataLayerTest::countOnServer;
    // A member of this name hides the inherited overloads, so the using line above is needed to
    // reach the two-argument one. serverName has to be set before this is called.
    int countOnServer(const std::string& table) { return countOnServer(serverName, table); }
};

TEST_P(ProjectDelete, FileModeDecidesWhetherTheDrawingRowsGo) {
    // Modes 0 and 3 must keep the drawing rows and -1 must delete them.
    for (int mode : {0, 3, -1}) {
        SCOPED_TRACE(mode);
        // The passes share one catalog, so each clears the seeded tables first; otherwise the seed
        // would add to what the previous mode left behind.
        for (const char* t : zt::kSeedTables) exec(std::string("DELETE FROM ") + t);
        seed();
        int unreachable = 0;
        auto k = dbops::LibraryProjectCascade(mode);
        k.serverUnreachable = [&](const std::string&) { ++unreachable; };
        EXPECT_EQ(dbops::DeleteProjectCascade(conn(), 5, k), 1);
        for (const char* t : kOther) EXPECT_EQ(rows(t), perProject(t)) << t;
        for (const char* t : kFiles) EXPECT_EQ(rows(t), perProject(t) * (mode < 0 ? 1 : 4)) << t;
        EXPECT_EQ(count("projects", "id = 20"), 1);
        EXPECT_EQ(unreachable, 0);
    }
}

TEST_P(ProjectDelete, AFailingStepLeavesEverything) {
    seed();
    // Makes the step on intermsg fail: a trigger refuses the delete, or the table is gone under
    // that name. Whatever the cascade deleted before that step has to come back.
    exec(GetParam() == zt::EngineKind::Sqlite
             ? "CREATE TRIGGER keep BEFORE DELETE ON intermsg BEGIN SELECT RAISE(ABORT, 'no'); END"
             : "ALTER TABLE intermsg RENAME TO intermsg_gone");
    EXPECT_EQ(dbops::DeleteProjectCascade(conn(), 5, dbops::LibraryProjectCascade(-1)), -1);
    // The counts leave out intermsg itself, which cannot be queried on one engine after the
    // rename.
    for (const char* t : kFiles) EXPECT_EQ(rows(t), perProject(t) * 4) << t;
    EXPECT_EQ(rows("projects"), 4);
    EXPECT_EQ(rows("assign"), 4);

    // A caller's question that is declined changes nothing either.
    auto k = dbops::LibraryProjectCascade(0);
    // The value returned by confirm is passed on as the result of the cascade, so a caller can
    // recognise its own refusal.
    k.confirm = [](dbops::Conn&, const dbops::ProjectConditions&) { return -101; };
    EXPECT_EQ(dbops::DeleteProjectCascade(conn(), 7, k), -101);
    EXPECT_EQ(rows("projects"), 4);
}

TEST_P(ProjectDelete, ContentsOnAStorageServerGoAfterTheMainCommit) {
    ASSERT_TRUE(catalog_->addDistributedServer("store1"));
    serverName = catalog_->distributedServerName("store1", true);
    seed();
    // Only project 5 is placed on the server, but the contents of its sub-projects 7 and 9 are
    // expected to go from there as well.
    storeProjectOn(5, serverName);
    for (int id : zt::kSeedProjects) {
        // Gives every seeded project one row in each server table, with ids derived from the
        // project: 500 and 5000 for project 5. Only the rows of project 20, ids 2000 and 20000,
        // may be left at the end.
        execOnServer(serverName, "INSERT INTO drfilehistory (fid, version) VALUES (?, 1)", {id * 100});
        execOnServer(serverName, "INSERT INTO drsrcfiles (id) VALUES (?)", {id * 1000});
    }
    int orphaned = 0;
    auto k = dbops::LibraryProjectCascade(-1);
    // Must stay uncalled when the deletes on the server succeed.
    k.orphaned = [&](const std::string&, const std::vector<unsigned>&) { ++orphaned; };
    EXPECT_EQ(dbops::DeleteProjectCascade(conn(), 5, k), 1);
    EXPECT_EQ(rows("projects"), 1);
    EXPECT_EQ(rows("drfiles"), 1);
    EXPECT_EQ(countOnServer("drfilehistory"), 1);
    EXPECT_EQ(countOnServer("drsrcfiles"), 1);
    EXPECT_EQ(orphaned, 0);
}

TEST_P(ProjectDelete, AStorageServerThatIsDownKeepsEverything) {
    seed();
    const std::string down = catalog_->downServerName();
    storeProjectOn(5, down);
    std::vector<std::string> told;
    auto k = dbops::LibraryProjectCascade(-1);
    k.serverUnreachable = [&](const std::string& s) {
        told.push_back(s);
        // The user reads this with nothing of the catalog locked.
        EXPECT_FALSE(conn().connection()->InTransaction());
    };
    EXPECT_EQ(dbops::DeleteProjectCascade(conn(), 5, k), -1);
    // The unreachable server is reported once and by name, not once for each sub-project or table.
    EXPECT_EQ(told, std::vector<std::string>{down});
    EXPECT_EQ(rows("projects"), 4);
    for (const char* t : kFiles) EXPECT_EQ(rows(t), perProject(t) * 4) << t;

    // With the drawing rows kept the server is not needed.
    told.clear();
    EXPECT_EQ(dbops::DeleteProjectCascade(conn(), 5, dbops::LibraryProjectCascade(0)), 1);
    EXPECT_EQ(rows("projects"), 1);
}

// A storage server that takes the connection and says nothing: while the
// deletion waits for its answer, other workstations write to the main catalog.
TEST_P(ProjectDelete, AStorageServerSlowToAnswerLocksNothing) {
    if (GetParam() != zt::EngineKind::Postgres) GTEST_SKIP() << "an embedded storage server is a folder, reached at once";
    seed();
    // Atomic because the probe runs while this thread is blocked inside the deletion, so it has to
    // run on another one. The -1 means it never ran, as opposed to 0 for locked and 1 for free.
    std::atomic<int> freeWhileWaiting{-1};
    int told = 0;
    {
        // The inner block ends the peer's life before the probe's result is read below. The probe
        // tries the main catalog's tables while the deletion is still waiting for an answer.
        zt::SilentPeer slow([&] { freeWhileWaiting = catalog_->writeLockFree({"projects", "assign", "drfiles"}); });
        storeProjectOn(5, slow.server());
        auto k = dbops::LibraryProjectCascade(-1);
        k.serverUnreachable = [&](const std::string&) { ++told; };
        // The silent server ends like one that is down: the call gives up with -1, reports it once
        // and leaves every row in place.
        EXPECT_EQ(dbops::DeleteProjectCascade(conn(), 5, k), -1);
        EXPECT_TRUE(slow.waited());
    }
    EXPECT_EQ(freeWhileWaiting, 1);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(rows("projects"), 4);
    for (const char* t : kFiles) EXPECT_EQ(rows(t), perProject(t) * 4) << t;
}

ZT_INSTANTIATE_ENGINES(ProjectDelete);

}  // namespace
