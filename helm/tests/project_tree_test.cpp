// The administration program's walks of the project hierarchy.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "helm_support.h"
#include "projects/project_tree.h"

namespace ht {
namespace {

// Seeds projects and project_levels with a small tree and compares the walks up and down it with
// literal results. Upward walks follow pcode from child to parent until 0; the downward walk
// collects a project and all that lies below it. The seeded tree has no loop; the last test closes
// one itself.
class ProjectTreeTest : public HelmTest {
protected:
    // 1 top > 2 > 3; 5 and 6 under 1; 9 has no level row.
    void SetUp() override {
        HelmTest::SetUp();
        if (IsSkipped()) return;
        for (auto [id, parent, name] : {std::tuple{1, 0, "A"}, {2, 1, "B"}, {3, 2, "C"},
                                        {5, 1, "E"}, {6, 1, "F"}}) {
            exec("INSERT INTO projects (id, name, pstatus) VALUES (?, ?, 0)", {id, std::string(name)});
            exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (?, ?, ?)",
                 {id, parent, std::string(name)});
        }
    }
};

TEST_P(ProjectTreeTest, ParentsAncestorsAndNamePaths) {
    EXPECT_EQ(helm::getParentProject(3), 2);
    EXPECT_EQ(helm::getParentProject(1), 0);
    EXPECT_EQ(helm::getParentProject(9), 0);

    std::vector<int> chain;
    EXPECT_EQ(helm::getPrjAncestors(3, chain), 1);
    // The start project comes first, then its parents 2 and 1 by pcode, and the top's parent 0
    // ends the list.
    EXPECT_EQ(chain, (std::vector<int>{3, 2, 1, 0}));

    std::vector<unsigned> ids;
    EXPECT_EQ(helm::getPrjAncestorIds({}, ids), 1);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(helm::getPrjAncestorIds({2, 1}, ids), 1);
    // No 0 here, and project 1 appears twice: the results for several start ids are not merged.
    EXPECT_EQ(ids, (std::vector<unsigned>{1, 2, 1}));

    std::string path;
    EXPECT_EQ(helm::getProjNames(3, path), 1);
    EXPECT_EQ(path, "C^B^A");
    path.clear();
    EXPECT_EQ(helm::getProjNames(9, path), 1);
    EXPECT_EQ(path, "");

    std::vector<int> below;
    EXPECT_EQ(helm::getChildCcode(1, below), 1);
    EXPECT_EQ(std::set<int>(below.begin(), below.end()), (std::set<int>{1, 2, 3, 5, 6}));
}

TEST_P(ProjectTreeTest, TheConditionCoversEachRowWithItsAncestors) {
    std::string clause = "stale";
    EXPECT_EQ(helm::getccodeTree("SELECT id FROM projects WHERE id IN (5, 6) ORDER BY id", clause), 1);
    // 5 gives 5, 1, 0 and 6 gives 6, 1, 0; repeats stay in, and the stale text is replaced.
    EXPECT_EQ(clause, "id = 5 or id = 1 or id = 0 or id = 6 or id = 1 or id = 0");
    EXPECT_EQ(helm::getccodeTree("SELECT id FROM projects WHERE name = ?", clause,
                                 {std::string("x' OR '1'='1")}),
              1);
    EXPECT_EQ(clause, "");
    // A failed query returns 0 where a query without rows returned 1; the clause is empty both
    // times, so only the return value tells them apart.
    EXPECT_EQ(helm::getccodeTree("SELECT id FROM no_such_table", clause), 0);
    EXPECT_EQ(clause, "");
}

TEST_P(ProjectTreeTest, ALoopEndsEveryWalk) {
    exec("UPDATE project_levels SET pcode = 3 WHERE ccode = 1");
    std::vector<int> chain;
    EXPECT_EQ(helm::getPrjAncestors(3, chain), 1);
    // From 1 the walk would lead back to 3; it stops before repeating it, so no 0 is reached.
    EXPECT_EQ(chain, (std::vector<int>{3, 2, 1}));
    std::string path;
    helm::getProjNames(3, path);
    EXPECT_EQ(path, "C^B^A");
    std::vector<unsigned> ids;
    EXPECT_EQ(helm::getPrjAncestorIds({3}, ids), 1);
    std::vector<int> below;
    helm::getChildCcode(1, below);
    EXPECT_EQ(std::set<int>(below.begin(), below.end()), (std::set<int>{1, 2, 3, 5, 6}));
}

ZT_INSTANTIATE_ENGINES(ProjectTreeTest);

}  // namespace
}  // namespace ht
