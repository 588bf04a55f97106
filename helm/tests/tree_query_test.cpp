// The project list: the nine query kinds with the ancestors they bring, the
// labels, the owner-only visibility, and the tree drawn from it.
#include <gtest/gtest.h>

#include "admin/system_settings.h"
#include "shell/helm_app.h"
#include "tree_fixture.h"

namespace ht {
namespace {

using helmapp::theApp;

class QueryTest : public TreeTest {
protected:
    // 1 A (finished) > 2 B > 3 C; 4 D finished and moved out; 5 E.
    void SetUp() override {
        TreeTest::SetUp();
        if (IsSkipped()) return;
        exec("INSERT INTO department (id, name, pid) VALUES (901, '一所', 0)");
        exec("INSERT INTO projecttype (id, name) VALUES (901, '住宅'), (902, '商业')");
        addProject({1, "A", 0, 1, "A-1", 0, "2003-05-01 00:00:00", 901});
        addProject({2, "B", 1, 0, "B-2", 0, "2004-01-01 00:00:00", 902});
        addProject({3, "C", 2, 0, "C-3", 0, "2004-12-31 15:30:00", 901});
        addProject({4, "D", 0, 1, "D-4", 0, "2005-01-01 00:00:00", 901});
        addProject({5, "E", 0, 0, "E-5", 0, "2003-12-31 23:00:00", 901});
        exec("UPDATE projects SET md_status = 1 WHERE id = 4");
        exec("INSERT INTO users (userid, firstname, department, specialty, priority) "
             "VALUES (10, '张三', 901, 0, 0)");
        exec("INSERT INTO assign (pid, userid, wid, specialty) VALUES (3, 10, 1, 0)");
        startAs();
    }
    std::set<int> query(int kind, const std::string& text, const adodb::Params& params = {}) {
        form().m_nQueryKind = kind;
        form().m_strQueryText = text;
        form().m_queryParams = params;
        form().QueryProjects();
        return listed();
    }
};

TEST_P(QueryTest, KindsSelectTheirProjectsWithAllAncestors) {
    struct Case {
        int kind;
        std::string text;
        adodb::Params params;
        std::set<int> expected;
    } cases[] = {
        {0, "一所", {}, {1, 2, 3}},
        {0, "", {}, {1, 2, 3, 5}},  // falls through to the ongoing projects
        {1, "商业", {}, {1, 2}},
        {1, "", {}, {1, 2, 3, 5}},
        {2, "张三", {}, {1, 2, 3}},
        {2, "", {}, {1, 2, 3, 5}},
        {3, "", {}, {1, 2, 3, 5}},
        {4, "", {}, {1, 4}},
        {5, "", {}, {1, 2, 3, 4, 5}},
        {6, "2004-01-01/2004-12-31", {}, {1, 2, 3}},
        {6, "2003-12-31/2003-12-31", {}, {5}},
        {7, "FROM projects a WHERE a.prjnumber = ?", {std::string("C-3")}, {1, 2, 3}},
        {7, "FROM projects a WHERE a.name = ?", {std::string("x' OR '1'='1")}, {}},
        {8, "", {}, {1, 2, 3, 5}},
        {42, "", {}, {1, 2, 3, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(query(c.kind, c.text, c.params), c.expected) << "kind " << c.kind << " " << c.text;
}

TEST_P(QueryTest, AFailedSelectionKeepsTheListsAndNoMatchEmptiesThem) {
    EXPECT_EQ(query(5, "").size(), 5u);
    EXPECT_EQ(query(7, "FROM no_such_table a").size(), 5u);
    EXPECT_TRUE(query(2, "nobody").empty());
}

TEST_P(QueryTest, LabelsFollowShowPrjNumberAndStatusCodesTheMoveOut) {
    struct Case {
        const char* setting;  // nullptr: none
        std::vector<std::string> expected;
    } cases[] = {
        {nullptr, {"1|A|1", "2|B|0", "3|C|0", "4|D|2", "5|E|0"}},
        {"01", {"1|A  [A-1]|1", "2|B  [B-2]|0", "3|C  [C-3]|0", "4|D  [D-4]|2", "5|E  [E-5]|0"}},
        {" 10 ", {"1|[A-1]  A|1", "2|[B-2]  B|0", "3|[C-3]  C|0", "4|[D-4]  D|2", "5|[E-5]  E|0"}},
        {"1", {"1|A|1", "2|B|0", "3|C|0", "4|D|2", "5|E|0"}},
    };
    for (const Case& c : cases) {
        if (c.setting) setSetting("ShowPrjNumber", c.setting);
        else removeSetting("ShowPrjNumber");
        query(5, "");
        EXPECT_EQ(entries(), c.expected) << (c.setting ? c.setting : "(none)");
    }
}

TEST_P(QueryTest, TheTreeShowsTheHierarchyWithItsIconsAndIds) {
    query(5, "");
    tree().FillProjectTree();
    auto& t = tree().GetTreeCtrl();
    ui::HTREEITEM root = t.GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(t.GetItemText(root), "项目根目录");
    EXPECT_EQ(t.GetItemData(root), 0);
    EXPECT_EQ(t.GetCount(), 6u);
    struct Case {
        int id;
        int parent;  // 0: the root
        int image;
    } cases[] = {{1, 0, 1}, {2, 1, 0}, {3, 2, 0}, {4, 0, 3}, {5, 0, 0}};
    for (const Case& c : cases) {
        ui::HTREEITEM h = itemOf(c.id);
        ASSERT_NE(h, nullptr) << c.id;
        EXPECT_EQ(t.GetParentItem(h), c.parent ? itemOf(c.parent) : root) << c.id;
        int image = -1, selected = -1;
        t.GetItemImage(h, image, selected);
        EXPECT_EQ(image, c.image) << c.id;
        EXPECT_EQ(selected, c.image) << c.id;
    }
    int image = -1, selected = -1;
    t.GetItemImage(root, image, selected);
    EXPECT_EQ(image, 2);
    // In the list's order, blue, and open down to every project that holds another.
    std::vector<std::string> shown;
    for (ui::HTREEITEM h = root; h; h = t.GetNextItemInOrder(h)) {
        shown.push_back(std::to_string(t.GetItemData(h)) + (t.IsExpanded(h) ? " open" : ""));
        EXPECT_EQ(t.GetItemColor(h), ui::RGB(0, 0, 255)) << t.GetItemText(h);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"0 open", "1 open", "2 open", "3", "4", "5"}));
    EXPECT_TRUE(driver_->Messages().empty());
}

// The list reads each project's parent with it: a project that has two level
// rows (which no writer makes, but a catalog may hold) still comes once, in
// the list and in the tree.
TEST_P(QueryTest, AProjectWithTwoLevelRowsIsListedOnce) {
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (3, 2, 'C')");
    for (int kind : {3, 5}) {
        query(kind, "");
        tree().FillProjectTree();
        int threes = 0;
        for (const auto& e : form().m_arrProjects) threes += e.id == 3;
        EXPECT_EQ(threes, 1) << "kind " << kind;
        EXPECT_EQ(tree().GetTreeCtrl().GetParentItem(itemOf(3)), itemOf(2)) << "kind " << kind;
        EXPECT_EQ(tree().GetTreeCtrl().GetCount(), kind == 5 ? 6u : 5u) << "kind " << kind;
    }
}

TEST_P(QueryTest, ParentsWrittenAfterTheirChildrenStillHoldThem) {
    // A server returns an updated row after the untouched ones unless the
    // list is ordered; the children must keep their place under the parent.
    exec("UPDATE projects SET marks = 'x' WHERE id IN (1, 2)");
    query(5, "");
    tree().FillProjectTree();
    auto& t = tree().GetTreeCtrl();
    EXPECT_EQ(t.GetCount(), 6u);
    ASSERT_NE(itemOf(3), nullptr);
    EXPECT_EQ(t.GetParentItem(itemOf(3)), itemOf(2));
    EXPECT_EQ(t.GetParentItem(itemOf(2)), itemOf(1));
}

TEST_P(QueryTest, ALoopInTheHierarchyEndsTheWalks) {
    // 2 and 3 point at each other: no walk may hang, neither has a place.
    exec("UPDATE project_levels SET pcode = 3 WHERE ccode = 2");
    EXPECT_EQ(query(3, ""), (std::set<int>{2, 3, 5}));
    tree().FillProjectTree();
    EXPECT_EQ(itemOf(2), nullptr);
    EXPECT_EQ(itemOf(3), nullptr);
    EXPECT_NE(itemOf(5), nullptr);
}

ZT_INSTANTIATE_ENGINES(QueryTest);

// Who sees which project when OnlyShowOwnerProject is on. Departments: 1 the
// institute, 2 and 3 its branches. Projects (all at the top): 1 organised by
// a branch-2 user, 2 by a branch-3 user, 3 by user 23 (branch 3), 4 with
// member 23, 5
// nobody's, 6 with member 22.
class VisibilityTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        if (IsSkipped()) return;
        exec("INSERT INTO department (id, name, pid) VALUES (901, '院', 0), "
             "(902, '一所', 901), (903, '二所', 901)");
        auto user = [this](int id, int department, int priority) {
            exec("INSERT INTO users (userid, firstname, department, specialty, priority) "
                 "VALUES (?, ?, ?, 0, ?)",
                 {id, "u" + std::to_string(id), department, priority});
        };
        user(20, 901, 1);
        user(21, 901, 0);
        user(22, 902, 0);
        user(23, 903, 0);
        user(30, 902, 0);
        user(31, 903, 0);
        exec("INSERT INTO roles (id, name) VALUES (9501, '副院长'), (9502, '一所所长'), (9503, '设计')");
        exec("INSERT INTO role_user (roleid, userid) VALUES (9501, 21), (9502, 22), (9503, 23)");
        addProject({1, "P1", 0, 0, "", 30});
        addProject({2, "P2", 0, 0, "", 31});
        addProject({3, "P3", 0, 0, "", 23});
        addProject({4, "P4", 0, 0, "", 0});
        addProject({5, "P5", 0, 0, "", 0});
        addProject({6, "P6", 0, 0, "", 0});
        exec("INSERT INTO assign (pid, userid, wid, specialty) VALUES (4, 23, 1, 0), (6, 22, 1, 0)");
        startAs();
    }
};

TEST_P(VisibilityTest, OnlyShowOwnerProjectMatrix) {
    struct Case {
        const char* filter;  // nullptr: no setting
        int user;
        const char* branchLevels;  // nullptr: no setting
        std::set<int> expected;
    } cases[] = {
        {nullptr, 23, nullptr, {1, 2, 3, 4, 5, 6}},
        {"0", 23, nullptr, {1, 2, 3, 4, 5, 6}},
        {"1", 20, nullptr, {1, 2, 3, 4, 5, 6}},  // priority 1
        {"1", 21, nullptr, {1, 2, 3, 4, 5, 6}},  // 副院长 holds 院长
        {"1", 22, nullptr, {1, 6}},              // own branch's projects and his own
        {"1", 22, "0", {1, 6}},
        {"1", 22, "1", {1, 2, 3, 6}},  // every branch under the institute
        {"1", 23, nullptr, {3, 4}},  // organiser of 3, member of 4
    };
    for (const Case& c : cases) {
        if (c.filter) setSetting("OnlyShowOwnerProject", c.filter);
        else removeSetting("OnlyShowOwnerProject");
        if (c.branchLevels) setSetting("BranchDeptLvl", c.branchLevels);
        else removeSetting("BranchDeptLvl");
        helm::g_sysSettings.m_nUserId = c.user;
        form().m_nQueryKind = 5;
        form().QueryProjects();
        EXPECT_EQ(listed(), c.expected) << "user " << c.user << " filter "
                                        << (c.filter ? c.filter : "-") << " levels "
                                        << (c.branchLevels ? c.branchLevels : "-");
    }
}

ZT_INSTANTIATE_ENGINES(VisibilityTest);

}  // namespace
}  // namespace ht
