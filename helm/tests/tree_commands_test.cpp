// The tree's commands: the context menu and its greying, the status change
// over sub-projects, the keys and the print preview.
#include <gtest/gtest.h>

#include "admin/catalog_reach.h"
#include "admin/catalogs.h"
#include "admin/project_move.h"
#include "admin/system_settings.h"
#include "dbops/projects/moved_out.h"
#include "shell/form_view.h"
#include "shell/helm_app.h"
#include "shell/resource.h"
#include "testing/fixtures.h"
#include "tree_fixture.h"
#include "ui/print.h"

#include <filesystem>

namespace ht {
namespace {

using namespace helmapp;

class CommandTest : public TreeTest {
protected:
    // 1 top > 2 > 3; 4 top whose label equals 1's.
    void SetUp() override {
        TreeTest::SetUp();
        if (IsSkipped()) return;
        if (count("project_functions", "id = 84") == 0)
            exec("INSERT INTO project_functions (id, name) VALUES (84, 'plan')");
        addProject({1, "同名", 0, 0});
        addProject({2, "二", 1, 0});
        addProject({3, "三", 2, 0});
        addProject({4, "同名", 0, 0});
    }
    void select(int projectId) {
        ui::HTREEITEM h = projectId ? itemOf(projectId) : tree().GetTreeCtrl().GetRootItem();
        ASSERT_NE(h, nullptr);
        tree().GetTreeCtrl().UserClick(h);
    }
};

TEST_P(CommandTest, ProjectMenuGreysByRightsAndProjectRights) {
    // User rights, project rights of user 40 on project 2, and the commands
    // that stay enabled; a project that defines rights refuses the others.
    struct Case {
        std::vector<int> rights;
        std::vector<int> projectRights;
        std::set<int> enabled;
    } cases[] = {
        {{1, 71, 75}, {}, {ID_PROJECT_ADD, ID_PROJECT_QUERY}},
        {{1, 72, 73, 74, 76, 78, 84, 85},
         {},
         {ID_PROJECT_STATUS, ID_PROJECT_DELETE, ID_PROJECT_MODIFY, ID_PROJECT_LOG,
          ID_PROJECT_PLAN, ID_DESIGN_FEE}},
        // Rights 72 and 73 refused by a project that grants 74 and 84 alone.
        {{1, 72, 73}, {74, 84}, {ID_PROJECT_STATUS, ID_PROJECT_PLAN}},
    };
    const int all[] = {ID_PROJECT_ADD,   ID_PROJECT_STATUS, ID_PROJECT_DELETE, ID_PROJECT_MODIFY,
                       ID_PROJECT_QUERY, ID_PROJECT_LOG,    ID_PROJECT_PLAN,   ID_DESIGN_FEE};
    int user = 40;
    for (const Case& c : cases) {
        addUser(user, "u" + std::to_string(user), "pw", "用户", c.rights);
        ++user;
    }
    startAs();
    user = 40;
    for (const Case& c : cases) {
        helm::g_sysSettings.m_nUserId = user;
        for (int f : c.projectRights)
            exec("INSERT INTO project_rights (pid, userid, funid) VALUES (2, ?, ?)", {user, f});
        select(2);
        auto menu = tree().PrepareContextMenu();
        ASSERT_NE(menu, nullptr);
        ui::Menu popup = menu->GetSubMenu(1);
        for (int id : all)
            EXPECT_EQ(popup.IsEnabled(id), c.enabled.count(id) == 1) << "user " << user << " id " << id;
        exec("DELETE FROM project_rights WHERE userid = ?", {user});
        ++user;
    }
    // The system manager gets everything.
    helm::g_sysSettings.m_nUserId = 1;
    select(2);
    auto menu = tree().PrepareContextMenu();
    for (int id : all) EXPECT_TRUE(menu->GetSubMenu(1).IsEnabled(id)) << id;
}

TEST_P(CommandTest, RootMenuOffersOnlyAddGreyedWithoutRight71) {
    addUser(40, "plain", "pw", "用户", {1});
    addUser(41, "adder", "pw", "用户", {1, 71});
    startAs();
    for (auto [user, enabled] : {std::pair{40, false}, {41, true}, {1, true}}) {
        helm::g_sysSettings.m_nUserId = user;
        select(0);
        auto menu = tree().PrepareContextMenu();
        ASSERT_NE(menu, nullptr);
        ui::Menu popup = menu->GetSubMenu(1);
        EXPECT_EQ(popup.GetMenuItemCount(), 1) << user;
        EXPECT_TRUE(popup.Contains(ID_PROJECT_ADD));
        EXPECT_EQ(popup.IsEnabled(ID_PROJECT_ADD), enabled) << user;
    }
    // The right click shows it and hands the chosen command back to the tree.
    driver_->ChooseMenuCommand(0);
    tree().GetTreeCtrl().UserRightClick(tree().GetTreeCtrl().GetRootItem());
    ASSERT_EQ(driver_->Menus().size(), 1u);
    EXPECT_EQ(driver_->Menus()[0].items.size(), 1u);
}

TEST_P(CommandTest, AProjectDeletedMeanwhileRebuildsTheTree) {
    startAs();
    select(3);
    exec("DELETE FROM projects WHERE id = 3");
    EXPECT_EQ(tree().PrepareContextMenu(), nullptr);
    EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"三:信息已经被删除"});
    EXPECT_EQ(itemOf(3), nullptr);
}

TEST_P(CommandTest, StatusChangeAppliedToSubProjectsWritesNoLog) {
    startAs();
    form().m_nQueryKind = 5;  // finished projects stay in the tree
    select(1);
    ASSERT_EQ(theApp.m_nCurProjectId, 1);
    const int logs = count("zunro_log");

    // No to the question ends the command.
    driver_->Answers({ui::IDNO});
    tree().OnProjectStatus();
    EXPECT_EQ(count("projects", "pstatus = 1"), 0);

    // No to the sub-projects leaves them to the form view's single change:
    // the project alone, with its log entry.
    driver_->Answers({ui::IDYES, ui::IDNO});
    tree().OnProjectStatus();
    EXPECT_EQ(count("projects", "pstatus = 1 AND id IN (2, 3)"), 0);
    EXPECT_EQ(count("projects", "pstatus = 1 AND id = 1"), 1);
    EXPECT_EQ(count("zunro_log", "type = 1 AND projname = '同名'"), 1);
    EXPECT_EQ(theApp.m_nCurProjectId, -1);
    exec("UPDATE projects SET pstatus = 0 WHERE id = 1");
    tree().FillProjectTree();
    select(1);

    driver_->ClearMessages();
    driver_->Answers({ui::IDYES, ui::IDYES});
    tree().OnProjectStatus();
    EXPECT_EQ(driver_->MessageTexts(),
              (std::vector<std::string>{"是否将本项目改为已完成项目？", "是否将更改应用于子项？"}));
    EXPECT_EQ(count("projects", "pstatus = 1"), 3);
    EXPECT_EQ(count("projects", "pstatus = 0"), 1);
    EXPECT_EQ(theApp.m_nCurProjectId, -1);
    EXPECT_EQ(count("zunro_log"), logs + 1);
    // The rebuilt tree shows them finished.
    int image = -1, selected = -1;
    tree().GetTreeCtrl().GetItemImage(itemOf(3), image, selected);
    EXPECT_EQ(image, 1);

    // And back, from the finished question.
    select(1);
    driver_->ClearMessages();
    driver_->Answers({ui::IDYES, ui::IDYES});
    tree().OnProjectStatus();
    EXPECT_EQ(driver_->MessageTexts().front(), "是否将本项目改为正在进行项目？");
    EXPECT_EQ(count("projects", "pstatus = 0"), 4);
}

// Another workstation completes the project while this one's question is
// open: the change confirmed as "to finished" is refused, alone or with the
// sub-projects, and never reopens the project.
TEST_P(CommandTest, AStatusChangeOverAnotherWorkstationsChangeIsRefused) {
    startAs();
    form().m_nQueryKind = 5;  // finished projects stay in the tree
    const int logs = count("zunro_log");
    driver_->OnMessage([this](const ui::MessageRecord& m) {
        if (m.text == "是否将本项目改为已完成项目？") exec("UPDATE projects SET pstatus = 1 WHERE id = 1");
    });
    struct Case {
        const char* what;
        int subProjects;  // the answer to the sub-projects' question
    } cases[] = {{"the project alone", ui::IDNO}, {"with its sub-projects", ui::IDYES}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        exec("UPDATE projects SET pstatus = 0");
        tree().FillProjectTree();
        select(1);
        ASSERT_EQ(theApp.m_nCurProjectId, 1);
        driver_->ClearMessages();
        driver_->Answers({ui::IDYES, k.subProjects, ui::IDOK});
        tree().OnProjectStatus();
        EXPECT_EQ(driver_->MessageTexts(), (std::vector<std::string>{"是否将本项目改为已完成项目？", "是否将更改应用于子项？",
                                                                     helm::kRecordChanged}));
        EXPECT_EQ(column("SELECT pstatus FROM projects WHERE id IN (1, 2, 3) ORDER BY id"),
                  (std::vector<std::string>{"1", "0", "0"}));
        EXPECT_EQ(count("zunro_log"), logs);
        EXPECT_EQ(theApp.m_nCurProjectId, -1);
        // 项目资料 shows the status stored, not the one it was changed from.
        EXPECT_EQ(form().FieldText(CHelmView::IDC_STATUS), "完成");
    }
    driver_->OnMessage(nullptr);
}

// A moved-out project's status stays as the move-out left it, changed alone
// or with its family: the change is refused with the moved-out text, no
// project of the family changes, and no log entry claims it.
TEST_P(CommandTest, AStatusChangeOfAMovedOutProjectIsRefused) {
    startAs();
    form().m_nQueryKind = 5;  // finished projects stay in the tree
    struct Case {
        const char* what;
        int movedOut, selected;
        std::vector<int> answers;
        std::vector<std::string> told;
    } cases[] = {
        {"the project alone", 3, 3, {ui::IDYES, ui::IDOK}, {"是否将本项目改为已完成项目？", dbops::kMovedOutRefusal}},
        {"a family holding it", 2, 1, {ui::IDYES, ui::IDYES, ui::IDOK},
         {"是否将本项目改为已完成项目？", "是否将更改应用于子项？", dbops::kMovedOutRefusal}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const MovedOutProjects moved({k.movedOut});
        ASSERT_TRUE(moved.moved());
        const int logs = count("zunro_log");
        tree().FillProjectTree();
        select(k.selected);
        ASSERT_EQ(theApp.m_nCurProjectId, k.selected);
        driver_->ClearMessages();
        for (int a : k.answers) driver_->Answer(a);
        tree().OnProjectStatus();
        EXPECT_EQ(driver_->MessageTexts(), k.told);
        EXPECT_EQ(count("projects", "pstatus = 1"), 0);
        EXPECT_EQ(count("zunro_log"), logs);
        EXPECT_EQ(helm::ImportProjects({}, moved.catalog()), 1);
    }
}

TEST_P(CommandTest, UpAndDownFollowTheItemsIdAndDeleteNeedsItsRight) {
    addUser(40, "plain", "pw", "用户", {1});
    startAs();
    auto& t = tree().GetTreeCtrl();
    select(0);
    // Two projects labelled alike: each keeps its own id.
    struct Step {
        int key;
        int project;
    } steps[] = {{CLeftView::kKeyDown, 1}, {CLeftView::kKeyDown, 2}, {CLeftView::kKeyDown, 3},
                 {CLeftView::kKeyDown, 4}, {CLeftView::kKeyUp, 3},   {CLeftView::kKeyUp, 2},
                 {CLeftView::kKeyUp, 1}};
    for (const Step& s : steps) {
        tree().OnKeyDown(s.key);
        EXPECT_EQ(theApp.m_nCurProjectId, s.project);
        EXPECT_EQ(t.GetItemData(t.GetSelectedItem()), s.project);
    }
    EXPECT_TRUE(driver_->Messages().empty());

    helm::g_sysSettings.m_nUserId = 40;
    tree().OnKeyDown(CLeftView::kKeyDelete);
    EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"您没有删除此项目的权限!"});
    driver_->ClearMessages();
    helm::g_sysSettings.m_nUserId = 1;
    driver_->Answer(ui::IDNO);
    tree().OnKeyDown(CLeftView::kKeyDelete);
    EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"确定删除项目: 同名 吗?"});
}

TEST_P(CommandTest, PrintPreviewNeedsACurrentProject) {
    startAs();
    theApp.m_nCurProjectId = -1;
    tree().OnPrintProjectInfo();
    tree().OnFilePrint();
    EXPECT_FALSE(tree().GetPrnPreview()->HasWindow());
    EXPECT_EQ(tree().GetPrnPreview()->PrintCount(), 0);
    EXPECT_TRUE(driver_->Dialogs().empty()) << "neither the preview nor the print dialog";
    select(2);
    int previewPages = 0;
    driver_->QueueDialog("CPreviewView", [&](ui::Dialog& d) {
        previewPages = dynamic_cast<ui::PrintPreview&>(d).PageCount();
        d.OnCmdMsg(ui::PrintPreview::ID_PREVIEW_CLOSE);
    });
    tree().OnPrintProjectInfo();
    ASSERT_TRUE(tree().GetPrnPreview()->HasWindow());
    EXPECT_TRUE(tree().GetPrnPreview()->Previewed());
    EXPECT_EQ(previewPages, 2);
    zt::TempDir dir("tree-print");
    const std::string pdf = dir.file("project.pdf");
    driver_->QueueDialog("CPrintDialog", [&](ui::Dialog& d) {
        dynamic_cast<ui::PrintDialog&>(d).ChoosePdf(pdf);
        d.PressButton(ui::IDOK);
    });
    tree().OnFilePrint();
    EXPECT_EQ(tree().GetPrnPreview()->PrintCount(), 1);
    // What the tree and the form show for the project is what was printed.
    EXPECT_EQ(PdfPages(pdf), 2);
    const std::string text = PdfText(pdf, 1);
    const ui::TreeCtrl& t = tree().GetTreeCtrl();
    EXPECT_NE(text.find(t.GetItemText(t.GetSelectedItem()) + "-项目信息"), std::string::npos) << text;
    EXPECT_NE(text.find(theApp.m_pHelmView->FieldText(CHelmView::IDC_PRJ_NUMBER)), std::string::npos) << text;
    EXPECT_NE(PdfText(pdf, 2).find("图档统计："), std::string::npos);
    EXPECT_TRUE(driver_->Faults().empty());
}

ZT_INSTANTIATE_ENGINES(CommandTest);

}  // namespace
}  // namespace ht
