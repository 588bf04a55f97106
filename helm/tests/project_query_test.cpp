// The project query in the running program: its criteria narrow the tree to
// the matching projects with their ancestors, the department acts on the
// creator, the range edits refuse negative values, and the status group
// chosen last comes back the next time.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "projects/project_query_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "tree_fixture.h"
#include "ui/controls.h"
#include "ui/tree_ctrl.h"

namespace ht {
namespace {

using namespace helmapp;
using QueryDlg = CProjectQueryDlg;

// The day n days before today, as the fixture's begin text.
std::string daysAgo(int n) {
    const win::DateTime t = win::DateTime::FromOle(std::floor(win::DateTime::Now().ToOle()) - n);
    return t.ToCanonical();
}

class ProjectQueryTest : public TreeTest {
protected:
    // 1 P (old) > 2 Q (recent, the largest sizes); 3 R finished and moved out;
    // 4 S finished; 5 T old. 甲 of department 901 creates Q and leads R; 乙 of
    // 902 creates R and S and leads Q and S; 丙 of 902 works on S.
    void SetUp() override {
        TreeTest::SetUp();
        if (IsSkipped()) return;
        exec("INSERT INTO department (id, name, pid) VALUES (901, '一所', 0), (902, '二所', 0)");
        exec("INSERT INTO projecttype (id, name) VALUES (901, '住宅'), (902, '商业')");
        exec("INSERT INTO basetype (id, name) VALUES (901, '桩基')");
        exec("INSERT INTO structtype (id, name) VALUES (901, '框架'), (902, '砖混')");
        addUser(20, "jia", "pw", "甲", {});
        addUser(21, "yi", "pw", "乙", {});
        addUser(22, "bing", "pw", "丙", {});
        exec("UPDATE users SET department = 901, specialty = 0 WHERE userid = 20");
        exec("UPDATE users SET department = 902, specialty = 0 WHERE userid IN (21, 22)");
        const std::string recent = daysAgo(30);
        addProject({1, "P", 0, 0, "P-1", 0, "2000-01-01 00:00:00"});
        addProject({2, "Q", 1, 0, "Q-2", 21, recent, 901});
        addProject({3, "R", 0, 1, "R-3", 20, recent, 902});
        addProject({4, "S", 0, 1, "S-4", 21, recent, 902});
        addProject({5, "T", 0, 0, "T-5", 0, "2000-01-01 00:00:00"});
        // Sizes as every add of a project writes them.
        exec("UPDATE projects SET uplevels = 0, downlevels = 0, upfloor = 0, downfloor = 0, uparea = 0, "
             "downarea = 0");
        exec("UPDATE projects SET manager = 20, builderunit = '建设局', basetype = 901, structtype = 901, "
             "uplevels = 30, downlevels = 2, upfloor = 99.3, downfloor = 0.2, uparea = 1000.1, "
             "downarea = 0.2 WHERE id = 2");
        exec("UPDATE projects SET manager = 21, md_status = 1, builderunit = ? WHERE id = 3",
             {std::string("x' OR '1'='1")});
        exec("UPDATE projects SET manager = 21, uplevels = 3 WHERE id = 4");
        exec("INSERT INTO assign (pid, userid, wid, specialty) VALUES (4, 22, 1, 0)");
        // 6 U, of an older import, has no sizes at all; the administrator of
        // the first department (设计院) created it.
        addProject({6, "U", 0, 0, "U-6", 0, "2000-01-01 00:00:00", 902});
        exec("UPDATE projects SET manager = 1, uplevels = NULL, downlevels = NULL, upfloor = NULL, "
             "downfloor = NULL, uparea = NULL, downarea = NULL WHERE id = 6");
    }

    // The query's result as the tree shows it: the ids of its project items.
    std::set<int> treeIds() {
        std::set<int> ids;
        for (int id = 1; id <= 6; ++id)
            if (itemOf(id)) ids.insert(id);
        return ids;
    }
    static void selectData(ui::Dialog& d, int id, int data) {
        auto& box = *d.Item<ui::ComboBox>(id);
        for (int i = 0; i < box.GetCount(); ++i)
            if (box.GetItemData(i) == data) {
                ASSERT_TRUE(box.UserSelect(i));
                return;
            }
        ADD_FAILURE() << "no entry with data " << data;
    }
    static void leave(ui::Dialog& d, int id, const std::string& typed) {
        d.SetDlgItemText(id, typed);
        auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(id)->widget());
        ASSERT_NE(edit, nullptr);
        emit edit->editingFinished();
    }
    static void firstDate(ui::Dialog& d, const char* text) {
        d.Item<ui::DateTimeCtrl>(QueryDlg::IDC_FIRST_DATE)->UserSetTime(*win::DateTime::Parse(text));
    }
};

TEST_P(ProjectQueryTest, TheMenuCommandsQueryNarrowsTheTreeAndRemembersTheStatusGroup) {
    startAs(1);
    withDialog(ID_PROJECT_QUERY, "CProjectQueryDlg", [&](ui::Dialog& d) {
        // The largest sizes are preset from the stored projects.
        EXPECT_EQ(d.GetDlgItemText(QueryDlg::IDC_MAX_LEVELS), "32");
        EXPECT_EQ(d.GetDlgItemText(QueryDlg::IDC_MIN_LEVELS), "0");
        EXPECT_EQ(d.IsDlgButtonChecked(QueryDlg::IDC_ONGOING), 1);
        EXPECT_TRUE(SaveDialogPicture(d, "project_query_dialog", GetParam(), 560, 400));

        // Unchanged: the ongoing projects begun within the year, with their
        // ancestors; the one holding the largest sizes is among them.
        ASSERT_TRUE(d.PressButton(ui::IDOK));
        EXPECT_FALSE(d.isEnded());
        EXPECT_EQ(listed(), (std::set<int>{1, 2}));
        EXPECT_EQ(treeIds(), (std::set<int>{1, 2}));
        EXPECT_EQ(theApp.m_nCurProjectId, 1);
        EXPECT_EQ(form().m_nQueryKind, 7);
        EXPECT_EQ(theApp.GetMainFrame()->GetMessageText(), "进行中的项目");

        // The first date moved back finds the older ones too.
        firstDate(d, "1999-01-01");
        ASSERT_TRUE(d.PressButton(ui::IDOK));
        EXPECT_EQ(treeIds(), (std::set<int>{1, 2, 5, 6}));

        // The moved-out group: only the finished project that was moved out.
        d.CheckRadioButton(QueryDlg::IDC_ONGOING, QueryDlg::IDC_MOVED_OUT, QueryDlg::IDC_MOVED_OUT);
        ASSERT_TRUE(d.PressButton(ui::IDOK));
        EXPECT_EQ(treeIds(), (std::set<int>{3}));
        EXPECT_EQ(theApp.m_nCurProjectId, 3);
        EXPECT_EQ(theApp.GetMainFrame()->GetMessageText(), "已导出的项目");

        // Nothing found: no project is current.
        selectData(d, QueryDlg::IDC_DEPARTMENT, 901);
        ASSERT_TRUE(d.PressButton(ui::IDOK));
        EXPECT_TRUE(listed().empty());
        EXPECT_EQ(theApp.m_nCurProjectId, -1);
        EXPECT_TRUE(d.PressButton(ui::IDCANCEL));
    });
    // The tree keeps the query's result, and the next opening presets its group.
    tree().FillProjectTree();
    EXPECT_TRUE(listed().empty());
    withDialog(ID_PROJECT_QUERY, "CProjectQueryDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.IsDlgButtonChecked(QueryDlg::IDC_MOVED_OUT), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(QueryDlg::IDC_ONGOING), 0);
    });
}

// Each criterion alone, over every status group and every start date; the
// chosen texts are bound, so a builder unit with a quote finds only its project.
TEST_P(ProjectQueryTest, EachCriterionSelectsItsProjectsWithTheirAncestors) {
    startAs(1);
    const struct {
        const char* what;
        int list;
        const char* choice;    // the entry's text; for the department its id
        std::set<int> found;
    } cases[] = {
        {"no criterion", 0, "", {1, 2, 3, 4, 5, 6}},
        {"the creator's department, not the leader's", QueryDlg::IDC_DEPARTMENT, "901", {1, 2}},
        {"the first department listed, sizes never typed", QueryDlg::IDC_DEPARTMENT, "1", {6}},
        {"a department creating two", QueryDlg::IDC_DEPARTMENT, "902", {3, 4}},
        {"project type", QueryDlg::IDC_TYPE, "商业", {3, 4, 6}},
        {"participant", QueryDlg::IDC_PARTICIPANT, "丙", {4}},
        {"base type", QueryDlg::IDC_BASE, "桩基", {1, 2}},
        {"project leader", QueryDlg::IDC_LEADER, "乙", {1, 2, 4}},
        {"creator", QueryDlg::IDC_CREATOR, "乙", {3, 4}},
        {"builder unit with a quote", QueryDlg::IDC_BUILDER, "x' OR '1'='1", {3}},
        {"structure form", QueryDlg::IDC_STRUCT, "框架", {1, 2}},
    };
    const int lists[] = {QueryDlg::IDC_DEPARTMENT, QueryDlg::IDC_TYPE,    QueryDlg::IDC_PARTICIPANT, QueryDlg::IDC_BASE,
                         QueryDlg::IDC_LEADER,     QueryDlg::IDC_CREATOR, QueryDlg::IDC_BUILDER,     QueryDlg::IDC_STRUCT};
    withDialog(ID_PROJECT_QUERY, "CProjectQueryDlg", [&](ui::Dialog& d) {
        d.CheckRadioButton(QueryDlg::IDC_ONGOING, QueryDlg::IDC_MOVED_OUT, QueryDlg::IDC_ALL);
        firstDate(d, "1999-01-01");
        auto reset = [&] {
            // All departments again gives every person back to the lists.
            ASSERT_TRUE(d.Item<ui::ComboBox>(QueryDlg::IDC_DEPARTMENT)->UserSelect(0));
            for (int id : lists) d.Item<ui::ComboBox>(id)->SetCurSel(0);
        };
        for (const auto& c : cases) {
            reset();
            if (c.list == QueryDlg::IDC_DEPARTMENT) selectData(d, c.list, std::stoi(c.choice));
            else if (c.list) {
                ASSERT_TRUE(d.Item<ui::ComboBox>(c.list)->UserSelect(c.choice)) << c.what;
            }
            ASSERT_TRUE(d.PressButton(ui::IDOK)) << c.what;
            EXPECT_EQ(treeIds(), c.found) << c.what;
        }
        // Ranges: the storeys of S only; then the floor areas of Q only.
        reset();
        leave(d, QueryDlg::IDC_MIN_LEVELS, "3");
        leave(d, QueryDlg::IDC_MAX_LEVELS, "3");
        ASSERT_TRUE(d.PressButton(ui::IDOK));
        EXPECT_EQ(treeIds(), (std::set<int>{4}));
        leave(d, QueryDlg::IDC_MIN_LEVELS, "0");
        leave(d, QueryDlg::IDC_MAX_LEVELS, "100");
        leave(d, QueryDlg::IDC_MIN_AREA, "1000.3");
        ASSERT_TRUE(d.PressButton(ui::IDOK));
        EXPECT_EQ(treeIds(), (std::set<int>{1, 2}));
    });
}

// A department refills the participant, leader and creator lists with its
// own people; all departments again gives every user.
TEST_P(ProjectQueryTest, ADepartmentRefillsThePeopleLists) {
    startAs(1);
    const int everyone = count("users");
    withDialog(ID_PROJECT_QUERY, "CProjectQueryDlg", [&](ui::Dialog& d) {
        auto texts = [&d](int id) {
            auto& box = *d.Item<ui::ComboBox>(id);
            std::set<std::string> out;
            for (int i = 1; i < box.GetCount(); ++i) out.insert(box.GetLBText(i));
            EXPECT_EQ(box.GetLBText(0), "所有");
            EXPECT_EQ(box.GetCurSel(), 0);
            return out;
        };
        EXPECT_EQ(d.Item<ui::ComboBox>(QueryDlg::IDC_DEPARTMENT)->GetItemData(0), -1);
        EXPECT_EQ(texts(QueryDlg::IDC_LEADER), (std::set<std::string>{"甲", "乙"}));
        ASSERT_TRUE(d.Item<ui::ComboBox>(QueryDlg::IDC_PARTICIPANT)->UserSelect("丙"));
        selectData(d, QueryDlg::IDC_DEPARTMENT, 902);
        EXPECT_EQ(texts(QueryDlg::IDC_PARTICIPANT), (std::set<std::string>{"乙", "丙"}));
        EXPECT_EQ(texts(QueryDlg::IDC_LEADER), (std::set<std::string>{"乙"}));
        EXPECT_EQ(texts(QueryDlg::IDC_CREATOR), (std::set<std::string>{"乙"}));
        ASSERT_TRUE(d.Item<ui::ComboBox>(QueryDlg::IDC_DEPARTMENT)->UserSelect(0));
        EXPECT_EQ(d.Item<ui::ComboBox>(QueryDlg::IDC_PARTICIPANT)->GetCount(), everyone + 1);
    });
}

// Leaving a range edit: a negative value is refused with its message and the
// previous one comes back; the largest storeys stop at 2 to the 30th.
TEST_P(ProjectQueryTest, LeavingARangeEditRefusesNegativeValues) {
    startAs(1);
    const struct {
        int edit;
        const char* typed;
        const char* message;  // "" none
        const char* kept;
    } steps[] = {
        {QueryDlg::IDC_MAX_LEVELS, "2000000000", "", "1073741824"},
        {QueryDlg::IDC_MAX_LEVELS, "-1", "最大层数不能小于0!", "1073741824"},
        {QueryDlg::IDC_MIN_LEVELS, "-3", "最小层数不能小于0!", "0"},
        {QueryDlg::IDC_MIN_HEIGHT, "2.5", "", "2.5"},
        {QueryDlg::IDC_MIN_HEIGHT, "-0.5", "最小楼高不能小于0!", "2.5"},
        {QueryDlg::IDC_MAX_HEIGHT, "-1", "最大楼高不能小于0!", "99.5"},
        {QueryDlg::IDC_MIN_AREA, "-1", "最小面积不能小于0!", "0"},
        {QueryDlg::IDC_MAX_AREA, "-1", "最大面积不能小于0!", "1000.3"},
    };
    withDialog(ID_PROJECT_QUERY, "CProjectQueryDlg", [&](ui::Dialog& d) {
        for (const auto& s : steps) {
            driver_->ClearMessages();
            if (*s.message) driver_->Answer(ui::IDOK);
            leave(d, s.edit, s.typed);
            const std::vector<std::string> shown =
                *s.message ? std::vector<std::string>{s.message} : std::vector<std::string>{};
            EXPECT_EQ(driver_->MessageTexts(), shown) << s.typed;
            EXPECT_EQ(d.GetDlgItemText(s.edit), s.kept) << s.typed;
        }
    });
}

// Without right 75 the command opens nothing and says nothing.
TEST_P(ProjectQueryTest, WithoutTheQueryRightTheCommandDoesNothing) {
    addUser(30, "ding", "pw", "丁", {1});
    startAs(30);
    form().OnProjectQuery();
    EXPECT_TRUE(driver_->Dialogs().empty());
    EXPECT_TRUE(driver_->Messages().empty());
}

ZT_INSTANTIATE_ENGINES(ProjectQueryTest);

}  // namespace
}  // namespace ht
