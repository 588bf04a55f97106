// Walks of the project tree and the document catalogues.
#include <gtest/gtest.h>

#include "base_support.h"
#include "dbops/drawings/rows.h"
#include "dbops/org/lists.h"
#include "dbops/projects/doc_catalogs.h"
#include "dbops/projects/records.h"
#include "dbops/projects/tree.h"

namespace {

// The tests share one table layout: project_levels carries the tree, ccode being the project and
// pcode its parent, and projects carries the name. The fixture holds no data of its own, so a test
// sees just the rows it seeds or inserts itself.
class ProjectTree : public bt::CatalogTest {
protected:
    // 5 (A) -> 7 (B) -> 9 (C); 6 (D) beside 7; 20 (E) at the top.
    void seed() {
        struct Row {
            int id, parent;
            const char* name;
        } rows[] = {{5, 0, "A"}, {7, 5, "B"}, {9, 7, "C"}, {6, 5, "D"}, {20, 0, "E"}};
        for (auto& r : rows) {
            exec("INSERT INTO projects (id, name, pstatus) VALUES (?, ?, 0)", {r.id, r.name});
            // Both tables get the same id and name, so the expected paths hold whichever of the
            // two a function takes the name from.
            exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (?, ?, ?)",
                 {r.id, r.parent, r.name});
        }
    }
    // 30 -> 31 -> 32 -> 30: a damaged tree.
    void seedCycle() {
        // The first element spells out std::pair so that the type of the list can be deduced; the
        // bare braces after it convert to that type.
        for (auto [id, parent] : {std::pair{30, 32}, {31, 30}, {32, 31}}) {
            exec("INSERT INTO projects (id, name) VALUES (?, ?)", {id, "L" + std::to_string(id)});
            exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (?, ?, ?)",
                 {id, parent, "L" + std::to_string(id)});
        }
    }
};

// A path is the project's own name, then its parents up to the top, joined by ^. Project 9 climbs
// 9, 7, 5 and gives C^B^A.
TEST_P(ProjectTree, NamePathsClimbToTheTopAndKeepWhatTheBufferHeld) {
    seed();
    struct Case {
        int project;
        std::string before, expected;
    } cases[] = {
        {9, "", "C^B^A"}, {7, "", "B^A"}, {20, "", "E"}, {9, "x:", "x:C^B^A"}, {99, "", ""}};
    for (auto& k : cases) {
        // Names are added behind the caller's text without a separator: "x:" becomes "x:C^B^A". A
        // caller that wants the path alone must pass an empty string.
        std::string path = k.before;
        // The result is 1 for project 99 too, which has no row and leaves the path empty, so 1
        // does not prove that the project exists.
        EXPECT_EQ(dbops::getProjNames(conn(), k.project, path), 1) << k.project;
        EXPECT_EQ(path, k.expected) << k.project;
    }
}

TEST_P(ProjectTree, ATopProjectIsTheTopWhicheverMarkItsParentCarries) {
    // A top project's pcode is 0 or -1 by the program that wrote it, NULL in
    // the oldest rows; the climbs stop at it all the same.
    struct Case {
        const char* mark;
        // A Variant lets the same insert bind a number or NULL to pcode.
        adodb::Variant pcode;
        int top;
    } cases[] = {{"0", 0, 60}, {"-1", -1, 70}, {"NULL", adodb::Variant::Null(), 80}};
    // The ids of the cases lie apart (60 and 61, 70 and 71, 80 and 81), so the rows of an earlier
    // case can stay while the next one runs.
    for (const auto& k : cases) {
        const int child = k.top + 1;
        exec("INSERT INTO projects (id, name, pstatus) VALUES (?, 'Top', 0), (?, 'Child', 0)",
             {k.top, child});
        exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (?, ?, 'Top'), (?, ?, 'Child')",
             {k.top, k.pcode, child, k.top});

        std::vector<unsigned> out;
        EXPECT_EQ(dbops::getMultiLevelPrjIDs(conn(), {unsigned(child)}, out), 1) << k.mark;
        EXPECT_EQ(out, (std::vector<unsigned>{unsigned(k.top), unsigned(child)})) << k.mark;
        // The list has to be cleared between the calls because getMultiLevelPrjIDs adds to what it
        // holds.
        out.clear();
        EXPECT_EQ(dbops::getMultiLevelPrjIDs(conn(), {unsigned(k.top)}, out), 1) << k.mark;
        EXPECT_EQ(out, (std::vector<unsigned>{unsigned(k.top)})) << k.mark;

        std::string path;
        EXPECT_EQ(dbops::getProjNames(conn(), child, path), 1) << k.mark;
        EXPECT_EQ(path, "Child^Top") << k.mark;
        // The answer is 0 for all three marks; a stored -1 or NULL is not handed on to the caller.
        EXPECT_EQ(dbops::getParentProject(conn(), k.top), 0) << k.mark;
    }
}

TEST_P(ProjectTree, DescendantListsAndConditionsFollowTheTreeDepthFirst) {
    seed();
    std::vector<int> codes{1};
    // The list keeps its 1 and gains the project itself before its descendants: 1, 5, then 7, 9
    // and 6 in one of two orders, five entries in all.
    EXPECT_EQ(dbops::getChildCcode(conn(), 5, codes), 1);
    // 7 and 6 in the order the rows come; each followed at once by its subtree.
    ASSERT_EQ(codes.size(), 5u);
    EXPECT_EQ(codes[0], 1);
    EXPECT_EQ(codes[1], 5);
    // The order of 7 and 6 is left open, so the test looks for 7 and checks that its child 9 comes
    // right behind it. That holds in both orders.
    const auto at7 = std::find(codes.begin(), codes.end(), 7);
    ASSERT_NE(at7, codes.end());
    EXPECT_EQ(*(at7 + 1), 9);

    codes.clear();
    EXPECT_EQ(dbops::getChildCcode(conn(), 9, codes), 1);
    EXPECT_EQ(codes, std::vector<int>{9});
    codes.clear();
    // A project without a level row still yields itself, just as the leaf 9 does above.
    EXPECT_EQ(dbops::getChildCcode(conn(), 404, codes), 1);
    EXPECT_EQ(codes, std::vector<int>{404});

    dbops::ProjectConditions d;
    EXPECT_EQ(dbops::getChildPrj(conn(), 7, d), 1);
    EXPECT_EQ(d.pid, "pid = 7 or pid = 9");
    EXPECT_EQ(d.id, "id = 7 or id = 9");
    EXPECT_EQ(d.ccode, "ccode = 7 or ccode = 9");
    EXPECT_EQ(d.drfiles, "drfiles.pid = 7 or drfiles.pid = 9");
    // The excluding text needs "and": joined with "or" it would be true for every number, since a
    // pid of 7 differs from 9. The other four texts pick rows and so use "or".
    EXPECT_EQ(d.notPid, "pid != 7 and pid != 9");
}

TEST_P(ProjectTree, TheExampleTreeGivesTheExampleTexts) {
    // This tree has level rows alone and nothing is inserted into projects, so the condition texts
    // and id lists below come from project_levels.
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (5, 0, 'a'), (7, 5, 'b'), "
         "(9, 7, 'c')");
    dbops::ProjectConditions d;
    dbops::getChildPrj(conn(), 5, d);
    EXPECT_EQ(d.pid, "pid = 5 or pid = 7 or pid = 9");
    EXPECT_EQ(d.notPid, "pid != 5 and pid != 7 and pid != 9");

    std::vector<unsigned> out;
    EXPECT_EQ(dbops::getMultiLevelPrjIDs(conn(), {9, 5}, out), 1);
    // Inputs are taken in turn. 9 adds its ancestors, nearest first, then itself: 7, 5, 9. The
    // input 5 is then added although it is already there, which gives the second 5.
    EXPECT_EQ(out, (std::vector<unsigned>{7, 5, 9, 5}));
    out.clear();
    EXPECT_EQ(dbops::getMultiLevelPrjIDs(conn(), {0, 7, 9}, out), 1);
    // The input 0 is skipped. 7 adds 5 and 7; the ancestors of 9 are by then in the list and are
    // not repeated, so 9 adds just itself.
    EXPECT_EQ(out, (std::vector<unsigned>{5, 7, 9}));

    // Every walk keeps its trailing 0; a common ancestor appears once per row.
    std::string clause = "old";
    // The query must deliver its project ids in a column called id, hence the alias. Descending
    // order puts 9 first, so the walk 9, 7, 5, 0 precedes 7, 5, 0.
    EXPECT_EQ(dbops::getccodeTree(conn(), "SELECT ccode AS id FROM project_levels WHERE ccode = 9 "
                                          "OR ccode = 7 ORDER BY ccode DESC",
                                  clause),
              1);
    EXPECT_EQ(clause, "id = 9 or id = 7 or id = 5 or id = 0 or id = 7 or id = 5 or id = 0");
    // A failing query gives 0 and empties the clause, so a caller does not go on with the
    // condition of an earlier call.
    EXPECT_EQ(dbops::getccodeTree(conn(), "SELECT nothing FROM nowhere", clause), 0);
    EXPECT_EQ(clause, "");
}

TEST_P(ProjectTree, WalksStopOnACycle) {
    seedCycle();
    std::string path;
    EXPECT_EQ(dbops::getProjNames(conn(), 30, path), 1);
    // From 30 the parents are 32 and 31; the parent of 31 is 30 again, where the climb ends
    // without repeating it.
    EXPECT_EQ(path, "L30^L32^L31");
    std::vector<int> codes;
    EXPECT_EQ(dbops::getChildCcode(conn(), 30, codes), 1);
    EXPECT_EQ(codes, (std::vector<int>{30, 31, 32}));
    std::vector<unsigned> out;
    EXPECT_EQ(dbops::getMultiLevelPrjIDs(conn(), {31}, out), 1);
    // The ancestors of 31 are 30 and 32, nearest first. The walk ends on coming back to 31, which
    // then stands once, at the end, as the input.
    EXPECT_EQ(out, (std::vector<unsigned>{30, 32, 31}));
    std::string clause;
    EXPECT_EQ(dbops::getccodeTree(conn(), "SELECT 31 AS id", clause), 1);
    EXPECT_FALSE(clause.empty());

    exec("INSERT INTO doccatalogs (cid, pid, pcid, name) VALUES (1, 1, 2, 'one'), "
         "(2, 1, 1, 'two')");
    std::vector<std::string> names;
    EXPECT_EQ(dbops::getDocDiectory(conn(), names, 1), 1);
    // Folders 1 and 2 are each other's parent. The climb from 1 takes in 2 and stops; the
    // requested folder comes last.
    EXPECT_EQ(names, (std::vector<std::string>{"two", "one"}));
}

TEST_P(ProjectTree, DocumentFoldersAndSourceDrawings) {
    exec("INSERT INTO doccatalogs (cid, pid, pcid, name) VALUES (1, 5, 0, 'top'), "
         "(2, 5, 1, 'mid'), (3, 5, 2, 'leaf')");
    struct Case {
        long cid;
        std::vector<std::string> expected;
    } cases[] = {{3, {"top", "mid", "leaf"}}, {1, {"top"}}, {77, {"kept"}}};
    for (auto& k : cases) {
        std::vector<std::string> names{"kept"};
        // Folder 77 has no row, and its case keeps the earlier entry to show that the list is left
        // as it was. The other cases start empty.
        if (k.cid != 77) names.clear();
        EXPECT_EQ(dbops::getDocDiectory(conn(), names, k.cid), 1);
        EXPECT_EQ(names, k.expected) << k.cid;
    }

    exec("INSERT INTO drfiles (fid, pid, srcfid) VALUES (11, 5, 4), (12, 5, 4), (13, 5, 8)");
    std::vector<unsigned> fids{99};
    EXPECT_EQ(dbops::getNeedFids(conn(), 4, fids), 1);
    // Just the added part is sorted, because the order of the found drawings is left open; the 99
    // must still be in front.
    std::sort(fids.begin() + 1, fids.end());
    EXPECT_EQ(fids, (std::vector<unsigned>{99, 11, 12}));
    // 5 occurs as a pid but not as a srcfid, so nothing is added and the call still returns 1.
    EXPECT_EQ(dbops::getNeedFids(conn(), 5, fids), 1);
    EXPECT_EQ(fids.size(), 3u);
}

TEST_P(ProjectTree, ProjectListsWithAncestorsAreSortedAndKeepRepeatedInputs) {
    // 3 at the top, 5 below it, 7 below 5.
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (3, 0, 'a'), (5, 3, 'b'), (7, 5, 'c')");
    struct Case {
        std::vector<unsigned> in, before, expected;
    } cases[] = {
        {{7, 3}, {}, {3, 3, 5, 7}},  // 3 once as 7's ancestor, once as an input
        {{0, 7}, {}, {3, 5, 7}},
        {{40}, {}, {40}},  // no level row: the id alone
        {{7}, {9, 5}, {3, 5, 7, 9}},  // what the list held counts and is sorted
        {{}, {}, {}},
    };
    for (const auto& k : cases) {
        std::vector<unsigned> out = k.before;
        EXPECT_TRUE(dbops::GetProjectsWithAncestors(conn(), k.in, out));
        EXPECT_EQ(out, k.expected);
    }

    seedCycle();
    std::vector<unsigned> out;
    EXPECT_TRUE(dbops::GetProjectsWithAncestors(conn(), {31}, out));
    // The ids are those getMultiLevelPrjIDs gives as 30, 32, 31 for the same cycle, here in
    // ascending order.
    EXPECT_EQ(out, (std::vector<unsigned>{30, 31, 32}));

    exec("ALTER TABLE project_levels RENAME TO project_levels_gone");
    out = {8, 2};
    EXPECT_FALSE(dbops::GetProjectsWithAncestors(conn(), {7}, out));
    // After a failed read the list is not even sorted: 8 still stands before 2.
    EXPECT_EQ(out, (std::vector<unsigned>{8, 2}));
    exec("ALTER TABLE project_levels_gone RENAME TO project_levels");
}

TEST_P(ProjectTree, DocumentFolderListsByIdOrByParent) {
    exec("INSERT INTO doccatalogs (cid, pid, pcid, name) VALUES (4, 5, 0, 'd'), (2, 5, 4, 'b'), "
         "(3, 5, 1, 'c'), (9, 6, 0, 'other')");
    std::vector<unsigned> ids{77};
    std::vector<std::string> names{"stale"};
    // Both lists are replaced, not extended: the 77 and "stale" are gone afterwards. Folder 9
    // belongs to project 6 and is left out.
    EXPECT_EQ(dbops::GetDocCatalogList(conn(), 5, ids, names), 1);
    EXPECT_EQ(ids, (std::vector<unsigned>{2, 3, 4}));
    EXPECT_EQ(names, (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(dbops::getProjCatalogs(conn(), 5, ids, names), 1);
    // Here the order follows the parent: pcid 0, 1 and 4 belong to the folders 4, 3 and 2.
    EXPECT_EQ(ids, (std::vector<unsigned>{4, 3, 2}));

    exec("ALTER TABLE doccatalogs RENAME TO doccatalogs_gone");
    EXPECT_EQ(dbops::GetDocCatalogList(conn(), 5, ids, names), 0);
    EXPECT_EQ(ids, (std::vector<unsigned>{4, 3, 2}));
    exec("ALTER TABLE doccatalogs_gone RENAME TO doccatalogs");
}

TEST_P(ProjectTree, NeighboursParentsAndOrganisers) {
    seed();
    std::vector<dbops::IdNameItem> list{{1, "stale"}};
    // Only direct children count, 7 and 6; 9 lies one level deeper.
    EXPECT_EQ(dbops::getChildProjects(conn(), 5, list), 2);
    EXPECT_EQ(dbops::getSiblingProjects(conn(), 7, list), 1);
    EXPECT_EQ(list[0].id, 6);
    EXPECT_EQ(list[0].name, "D");
    EXPECT_EQ(dbops::getSiblingProjects(conn(), 5, list), 1);  // the other top project
    EXPECT_EQ(list[0].id, 20);
    EXPECT_EQ(dbops::getSiblingProjects(conn(), 9, list), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(dbops::getParentProject(conn(), 9), 7);
    EXPECT_EQ(dbops::getParentProject(conn(), 5), 0);
    // An unknown project gives 0 just as a top project does, so 0 alone does not tell the two
    // apart.
    EXPECT_EQ(dbops::getParentProject(conn(), 404), 0);

    struct Case {
        int code;
        bool own;
        std::string expected;
    } cases[] = {{9, false, "pre:B"}, {9, true, "pre:C"}, {5, false, "pre:A"}, {404, false, "pre:none"}};
    for (auto& k : cases) {
        std::string text = "pre:";
        // The flag chooses the project's own name instead of its parent's. The top project 5 has
        // no parent and gives its own name A; the unknown 404 gives the fallback text.
        EXPECT_EQ(dbops::getParentPrjName(conn(), k.code, text, k.own, "none"), 1);
        EXPECT_EQ(text, k.expected) << k.code;
    }

    exec("UPDATE projects SET organizer = 3 WHERE id = 7 OR id = 9");
    std::vector<int> ids;
    EXPECT_EQ(dbops::getOrganizerPID(conn(), ids, 3), 2);
    // The return is the number found by this call, while the ids are added to the list: two calls
    // return 2 each and leave four entries.
    EXPECT_EQ(dbops::getOrganizerPID(conn(), ids, 3), 2);
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(dbops::getOrganizerPID(conn(), ids, 4), 0);
}

ZT_INSTANTIATE_ENGINES(ProjectTree);

}  // namespace
