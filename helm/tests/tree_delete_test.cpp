// The tree's delete command: its question, the deletion's warnings and
// result messages, the tree, the current project and the logs afterwards.
#include <gtest/gtest.h>

#include "admin/catalogs.h"
#include "admin/project_move.h"
#include "admin/system_settings.h"
#include "dbops/projects/moved_out.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "testing/fixtures.h"
#include "tree_fixture.h"

namespace ht {
namespace {

using helmapp::theApp;
using Texts = std::vector<std::string>;

constexpr const char* kAllFiles = "该工程/项目的所有文件将被删除，确定要删除吗？";
constexpr const char* kArchived = "这个项目已有文件归档，您确实要删除吗？";

class DeleteCommandTest : public TreeTest {
protected:
    // 1 办公楼 > 2 一期; 3 住宅. Each with a member, a drawing and its
    // attribute row (archived), and a project log row.
    void SetUp() override {
        TreeTest::SetUp();
        if (IsSkipped()) return;
        addProject({1, "办公楼", 0, 0, "P-01"});
        addProject({2, "一期", 1, 0, "P-02"});
        addProject({3, "住宅", 0, 0, "P-03"});
        for (int id : {1, 2, 3}) {
            exec("INSERT INTO assign (pid, userid, wid, specialty) VALUES (?, 1, 1, 1)", {id});
            exec("INSERT INTO drfiles (fid, pid, srcfid) VALUES (?, ?, ?)", {id * 100, id, id * 1000});
            exec("INSERT INTO drattributes (fid, pid) VALUES (?, ?)", {id * 100, id});
        }
        exec("INSERT INTO zunro_log (id, operator_name, operate, state, type, projname) VALUES "
             "(901, 'a', 'x', 'y', 1, '办公楼'), (902, 'a', 'x', 'y', 1, '住宅')");
    }
    // The system log rows of the command: "operation|state".
    Texts sysLog() {
        Texts out;
        const Texts ops = column("SELECT operate FROM zunro_log WHERE type = 0 ORDER BY id");
        const Texts states = column("SELECT state FROM zunro_log WHERE type = 0 ORDER BY id");
        for (size_t i = 0; i < ops.size() && i < states.size(); ++i)
            out.push_back(ops[i] + "|" + states[i]);
        return out;
    }
    void expectNothingDeleted() {
        EXPECT_EQ(count("projects"), 3);
        EXPECT_EQ(count("assign"), 3);
        EXPECT_EQ(count("drfiles"), 3);
        EXPECT_NE(itemOf(1), nullptr);
        EXPECT_NE(itemOf(2), nullptr);
        EXPECT_NE(itemOf(3), nullptr);
    }
};

TEST_P(DeleteCommandTest, TheProjectGoesWithItsSubProjectAndTheNextBecomesCurrent) {
    startAs();
    select(1);
    ASSERT_EQ(form().ProjectName(), "办公楼");
    const std::string user = helm::g_sysSettings.m_strUserName;
    ASSERT_FALSE(user.empty());
    driver_->Answers({ui::IDYES, ui::IDYES, ui::IDYES, ui::IDOK});
    tree().OnProjectDelete();

    const auto& m = driver_->Messages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(driver_->MessageTexts(),
              (Texts{"确定删除项目: 办公楼 吗?", kAllFiles, kArchived, "删除项目：办公楼  成功！"}));
    EXPECT_EQ(m[0].caption, "项目管理");
    EXPECT_EQ(m[0].buttons(), ui::MB_YESNO);
    EXPECT_EQ(m[0].icon(), ui::MB_ICONQUESTION);
    EXPECT_EQ(m[3].caption, "提示");
    EXPECT_EQ(m[3].icon(), ui::MB_ICONINFORMATION);
    EXPECT_TRUE(driver_->Faults().empty());

    EXPECT_EQ(column("SELECT id FROM projects"), Texts{"3"});
    EXPECT_EQ(column("SELECT pid FROM assign"), Texts{"3"});
    EXPECT_EQ(column("SELECT pid FROM drfiles"), Texts{"3"});
    EXPECT_EQ(column("SELECT pid FROM drattributes"), Texts{"3"});
    EXPECT_EQ(itemOf(1), nullptr);
    EXPECT_EQ(itemOf(2), nullptr);
    EXPECT_NE(itemOf(3), nullptr);
    EXPECT_EQ(theApp.m_nCurProjectId, 3);
    EXPECT_EQ(form().ProjectName(), "住宅");
    // Only the deleted project's log rows go; the command's own entry is written.
    EXPECT_EQ(column("SELECT projname FROM zunro_log WHERE type = 1"), Texts{"住宅"});
    EXPECT_EQ(sysLog(), Texts{"删除项目<办公楼>|删除项目：办公楼  成功！"});
    EXPECT_EQ(column("SELECT operator_name FROM zunro_log WHERE type = 0"), Texts{user});

    // The last project: no project is current afterwards.
    select(3);
    driver_->Answers({ui::IDYES, ui::IDYES, ui::IDYES, ui::IDOK});
    tree().OnProjectDelete();
    EXPECT_EQ(count("projects"), 0);
    EXPECT_EQ(theApp.m_nCurProjectId, -1);
}

// A moved-out project's drawings are in its copy: its deletion is refused
// with the moved-out text before any warning, nothing goes, and the import
// still finds the project to bring them back.
TEST_P(DeleteCommandTest, AMovedOutProjectIsNotDeleted) {
    const MovedOutProjects moved({3});
    ASSERT_TRUE(moved.moved());
    startAs();
    select(3);
    driver_->Answers({ui::IDYES, ui::IDOK});
    tree().OnProjectDelete();
    EXPECT_EQ(driver_->MessageTexts(), (Texts{"确定删除项目: 住宅 吗?", dbops::kMovedOutRefusal}));
    expectNothingDeleted();
    EXPECT_EQ(sysLog(), Texts{std::string("删除项目<住宅>|") + dbops::kMovedOutRefusal});
    ASSERT_EQ(helm::ImportProjects({}, moved.catalog()), 1);
    EXPECT_EQ(column("SELECT md_status FROM projects WHERE id = 3"), Texts{""});
}

TEST_P(DeleteCommandTest, AStorageServerThatIsDownChangesNothing) {
    const std::string down = catalog_->downServerName();
    storeProjectOn(1, down);
    startAs();
    select(1);
    driver_->Answers({ui::IDYES, ui::IDYES, ui::IDYES, ui::IDOK, ui::IDOK});
    tree().OnProjectDelete();

    EXPECT_EQ(driver_->MessageTexts(),
              (Texts{"确定删除项目: 办公楼 吗?", kAllFiles, kArchived,
                     "无法连接分布式服务器！请检查服务器是否启动！", "数据库操作失败."}));
    EXPECT_EQ(driver_->Messages()[3].caption, "提示信息");
    EXPECT_EQ(driver_->Messages()[4].caption, "提示");
    expectNothingDeleted();
    EXPECT_EQ(count("zunro_log", "type = 1"), 2);
    EXPECT_EQ(sysLog(), Texts{"删除项目<办公楼>|数据库操作失败."});
    EXPECT_EQ(theApp.m_nCurProjectId, 1);
}

TEST_P(DeleteCommandTest, DeclinedQuestionsKeepTheProject) {
    startAs();
    struct Case {
        std::vector<int> answers;
        Texts asked;
        Texts logged;
    } cases[] = {
        {{ui::IDNO}, {"确定删除项目: 办公楼 吗?"}, {}},
        {{ui::IDYES, ui::IDNO}, {"确定删除项目: 办公楼 吗?", kAllFiles}, {}},
        {{ui::IDYES, ui::IDYES, ui::IDNO, ui::IDOK},
         {"确定删除项目: 办公楼 吗?", kAllFiles, kArchived, "不能删除归档项目."},
         {"删除项目<办公楼>|不能删除归档项目."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.back());
        select(1);
        driver_->ClearMessages();
        for (int a : c.answers) driver_->Answer(a);
        tree().OnProjectDelete();
        EXPECT_EQ(driver_->MessageTexts(), c.asked);
        expectNothingDeleted();
        EXPECT_EQ(sysLog(), c.logged);
    }
    EXPECT_TRUE(driver_->Faults().empty());
}

TEST_P(DeleteCommandTest, TheItemMustStillNameItsProject) {
    setSetting("ShowPrjNumber", "10");
    startAs();
    // Renamed meanwhile: nothing is deleted and the tree shows the new name.
    select(3);
    exec("UPDATE projects SET name = '宿舍' WHERE id = 3");
    driver_->Answers({ui::IDOK});
    tree().OnProjectDelete();
    EXPECT_EQ(driver_->MessageTexts(), Texts{"[P-03]  住宅:信息已经被删除"});
    EXPECT_EQ(count("projects", "id = 3"), 1);
    EXPECT_EQ(tree().GetTreeCtrl().GetItemText(itemOf(3)), "[P-03]  宿舍");

    // An item labelled with its number is the project it shows.
    select(2);
    driver_->ClearMessages();
    driver_->Answers({ui::IDYES, ui::IDYES, ui::IDYES, ui::IDOK});
    tree().OnProjectDelete();
    EXPECT_EQ(driver_->MessageTexts().front(), "确定删除项目: [P-02]  一期 吗?");
    EXPECT_EQ(driver_->MessageTexts().back(), "删除项目：[P-02]  一期  成功！");
    EXPECT_EQ(column("SELECT id FROM projects ORDER BY id"), (Texts{"1", "3"}));

    // No current project: the command does nothing.
    theApp.m_nCurProjectId = -1;
    driver_->ClearMessages();
    tree().OnProjectDelete();
    EXPECT_TRUE(driver_->Messages().empty());
    EXPECT_TRUE(driver_->Faults().empty());
}

// The menu command of the main frame, as a user chooses it, after the tree
// was rebuilt (its refresh button) while the form shows the project: it asks
// first and then removes the project with its sub-project and their rows.
TEST_P(DeleteCommandTest, TheMenuDeletesTheProjectTheFormShowsAfterARefresh) {
    startAs();
    select(1);
    helmapp::CMainFrame& frame = *theApp.GetMainFrame();
    ASSERT_TRUE(frame.UserCommand(helmapp::ID_PROJECT_REFRESH));
    ASSERT_EQ(form().ProjectName(), "办公楼");
    // The rebuilt tree shows the current project selected.
    ASSERT_EQ(tree().GetTreeCtrl().GetSelectedItem(), itemOf(1));

    driver_->Answers({ui::IDNO});
    ASSERT_TRUE(frame.UserCommand(helmapp::ID_PROJECT_DELETE));
    EXPECT_EQ(driver_->MessageTexts(), Texts{"确定删除项目: 办公楼 吗?"});
    expectNothingDeleted();

    driver_->ClearMessages();
    driver_->Answers({ui::IDYES, ui::IDYES, ui::IDYES, ui::IDOK});
    ASSERT_TRUE(frame.UserCommand(helmapp::ID_PROJECT_DELETE));
    EXPECT_EQ(driver_->MessageTexts(),
              (Texts{"确定删除项目: 办公楼 吗?", kAllFiles, kArchived, "删除项目：办公楼  成功！"}));
    EXPECT_TRUE(driver_->Faults().empty());
    EXPECT_EQ(column("SELECT id FROM projects"), Texts{"3"});
    EXPECT_EQ(column("SELECT ccode FROM project_levels"), Texts{"3"});
    for (const char* table : {"assign", "drfiles", "drattributes"})
        EXPECT_EQ(column(std::string("SELECT pid FROM ") + table), Texts{"3"}) << table;
    EXPECT_EQ(itemOf(1), nullptr);
    EXPECT_EQ(itemOf(2), nullptr);
    EXPECT_EQ(theApp.m_nCurProjectId, 3);
    EXPECT_EQ(sysLog(), Texts{"删除项目<办公楼>|删除项目：办公楼  成功！"});

    // The next project the form now shows is the one the command takes.
    ASSERT_EQ(form().ProjectName(), "住宅");
    driver_->ClearMessages();
    driver_->Answers({ui::IDNO});
    ASSERT_TRUE(frame.UserCommand(helmapp::ID_PROJECT_DELETE));
    EXPECT_EQ(driver_->MessageTexts(), Texts{"确定删除项目: 住宅 吗?"});
    EXPECT_EQ(count("projects", "id = 3"), 1);
}

ZT_INSTANTIATE_ENGINES(DeleteCommandTest);

}  // namespace
}  // namespace ht
