// Two workstations on one catalog, each a process of its own running the
// program through the dialog driver: the one that saves a project or a user
// second, from what it loaded before the other saved, is refused with the
// text, keeps what was typed and writes nothing, so what the first stored
// stays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "admin/catalog_reach.h"
#include "admin/db_connection.h"
#include "dbops/users/login.h"
#include "people/user_dlg.h"
#include "people/user_manage_dlg.h"
#include "projects/project_dlg.h"
#include "projects/project_form.h"
#include "projects/project_stamp_dlg.h"
#include "shell/form_view.h"
#include "shell/helm_app.h"
#include "shell/left_view.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "testing/child_process.h"
#include "testing/fixtures.h"
#include "tree_fixture.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"
#include "ui/test_driver.h"
#include "ui/tree_ctrl.h"

namespace ht {
namespace {

using helmapp::CProjectDlg;
using helmapp::CUserDlg;
using helmapp::CUserManageDlg;

// What the other workstation is to do: "project <id> <builder unit>",
// "user <login> <first phone>" or "stamp <id> <template> <designer>" (the
// project's missing title block made again from a template).
constexpr const char* kRoadVariable = "ZUNRO_TEST_OTHER_WORKSTATION";

int rowOfLogin(const ui::GridCtrl& g, const std::string& login) {
    for (int r = 1; r < g.GetRowCount(); ++r)
        if (g.GetItemText(r, 2) == login) return r;
    return -1;
}

// In the title-block dialog: the library template of that name clicked.
void PickTemplate(ui::Dialog& s, const std::string& templateName) {
    auto& t = *s.Item<ui::TreeCtrl>(helmapp::CProjectStampDlg::IDC_TREE);
    for (ui::HTREEITEM h = t.GetRootItem(); h; h = t.GetNextItemInOrder(h))
        if (t.GetItemText(h) == templateName) {
            ASSERT_TRUE(t.UserClick(h));
        }
}

// In the title-block dialog in create mode, after the other workstation
// stored the project's set: the template chosen and 保存, which must be
// refused with the text and leave the dialog open (true).
bool SaveRefusedFromTemplate(ui::TestDriver& driver, ui::Dialog& s, const std::string& templateName) {
    PickTemplate(s, templateName);
    driver.ClearMessages();
    driver.Answer(ui::IDOK);
    EXPECT_TRUE(s.PressButton(ui::IDOK));
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{helm::kRecordChanged});
    return !s.isEnded();
}

// In the title-block dialog opened on a project without a set: 保存, 是 to
// making it again, the template chosen, the designer typed and 保存 again.
void RemakeMissingSet(ui::TestDriver& driver, ui::Dialog& s, const std::string& templateName,
                      const std::string& designer) {
    driver.Answer(ui::IDYES);
    ASSERT_TRUE(s.PressButton(ui::IDOK));
    ASSERT_FALSE(s.isEnded());
    PickTemplate(s, templateName);
    auto& g = *s.Item<ui::GridCtrl>(helmapp::CProjectStampDlg::IDC_GRID);
    for (int r = 1; r < g.GetRowCount(); ++r)
        if (g.GetItemText(r, 0) == "设计人") g.SetItemText(r, 1, designer);
    driver.Answer(ui::IDOK);
    ASSERT_TRUE(s.PressButton(ui::IDOK));
}

// The other workstation: a process the tests below start, on the test's
// catalog (config.ini) with a registry and temp folder of its own, logged in
// as the system manager. It opens the dialog, types the new value and saves.
TEST(DISABLED_OtherWorkstation, SavesWhatItIsTold) {
    const char* road = std::getenv(kRoadVariable);
    ASSERT_TRUE(road && *road);
    std::istringstream in(road);
    std::string what, key, text;
    in >> what >> key >> text;
    ui::TestDriver driver;
    ASSERT_TRUE(StartOtherWorkstation());
    auto& frame = *helmapp::theApp.GetMainFrame();
    bool saved = false;
    if (what == "project") {
        auto& tree = helmapp::theApp.m_pLeftView->GetTreeCtrl();
        ASSERT_TRUE(tree.UserClick(tree.FindItemByData(std::stoi(key))));
        driver.QueueDialog("CProjectDlg", [&](ui::Dialog& d) {
            d.Item<ui::Edit>(CProjectDlg::IDC_BUILDER)->UserType(text);
            // The changed builder unit brings the title block, which is saved too.
            driver.QueueDialog("CProjectStampDlg", [&](ui::Dialog& s) {
                driver.Answer(ui::IDOK);
                saved = s.PressButton(ui::IDOK) && s.isEnded();
            });
            d.PressButton(CProjectDlg::IDC_SAVE);
            d.PressButton(CProjectDlg::IDC_CLOSE);
        });
        ASSERT_TRUE(frame.UserCommand(helmapp::ID_PROJECT_MODIFY));
    } else if (what == "stamp") {
        std::string designer;
        in >> designer;
        auto& tree = helmapp::theApp.m_pLeftView->GetTreeCtrl();
        ASSERT_TRUE(tree.UserClick(tree.FindItemByData(std::stoi(key))));
        driver.QueueDialog("CProjectDlg", [&](ui::Dialog& d) {
            driver.QueueDialog("CProjectStampDlg", [&](ui::Dialog& s) {
                RemakeMissingSet(driver, s, text, designer);
                saved = s.isEnded();
            });
            d.PressButton(CProjectDlg::IDC_TITLE_BLOCK);
            d.PressButton(CProjectDlg::IDC_CLOSE);
        });
        ASSERT_TRUE(frame.UserCommand(helmapp::ID_PROJECT_MODIFY));
    } else {
        driver.QueueDialog("CUserManageDlg", [&](ui::Dialog& d) {
            auto& list = dynamic_cast<CUserManageDlg&>(d);
            driver.QueueDialog("CUserDlg", [&](ui::Dialog& u) {
                u.Item<ui::Edit>(CUserDlg::IDC_PHONE1)->UserType(text);
                saved = u.PressButton(ui::IDOK) && u.isEnded();
            });
            ASSERT_TRUE(list.Grid().UserDoubleClick(rowOfLogin(list.Grid(), key), 1));
            list.PressButton(CUserManageDlg::IDC_CLOSE);
        });
        ASSERT_TRUE(frame.UserCommand(helmapp::ID_USER_MANAGE));
    }
    EXPECT_TRUE(saved);
    EXPECT_TRUE(driver.MessageTexts().size() <= (what == "stamp" ? 2u : 1u)) << driver.MessageTexts().back();
    EndOtherWorkstation(driver.Faults());
}

class TwoWorkstationsTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        if (IsSkipped()) return;
        addProject({100, "总图"});
        exec("UPDATE projects SET prjnumber = 'P-1', organizer = 40, basetype = 3, builderunit = '甲方公司', "
             "upfloor = 30 WHERE id = 100");
        exec("INSERT INTO basetype (id, name) VALUES (3, '桩基')");
        addUser(40, "wang", "pw", "王工", {});
        exec("UPDATE users SET specialty = 0, phone1 = '1111' WHERE userid = 40");
        // The project's title block, whose builder-unit value follows the project.
        const auto builder = column("SELECT id FROM attributes WHERE required = 4 ORDER BY id");
        ASSERT_FALSE(builder.empty());
        builderAid_ = std::stoi(builder[0]);
        exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES "
             "(2, '图框B', ' ', 0, 12, 0), (10, '总图', ' ', 1, 12, 100)");
        exec("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (2, ?, 204, ''), (10, ?, 204, '甲方公司')",
             {builderAid_, builderAid_});
    }

    // The other workstation's road, run to its end in a process of its own.
    static void otherWorkstation(const std::string& road) {
        RunOtherWorkstation("DISABLED_OtherWorkstation.SavesWhatItIsTold", kRoadVariable, road);
    }

    int builderAid_ = 0;  // the title-block attribute of the builder unit
};

TEST_P(TwoWorkstationsTest, TheSecondSaveOfAProjectIsRefusedAndTheFirstStays) {
    startAs(1);
    select(100);
    withDialog(helmapp::ID_PROJECT_MODIFY, "CProjectDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(CProjectDlg::IDC_BUILDER), "甲方公司");
        otherWorkstation("project 100 乙方公司");
        EXPECT_EQ(row("SELECT builderunit FROM projects WHERE id = 100", 1), std::vector<std::string>{"乙方公司"});
        // This one changes only the height, from the row it loaded.
        d.Item<ui::Edit>(CProjectDlg::IDC_UP_FLOOR)->UserType("45");
        bool stamped = false;
        driver_->QueueDialog("CProjectStampDlg", [&](ui::Dialog& s) {
            stamped = true;
            s.EndDialog(ui::IDCANCEL);
        });
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(CProjectDlg::IDC_SAVE));
        EXPECT_EQ(driver_->MessageTexts(),
                  std::vector<std::string>{std::string(helm::kRecordChanged) + helm::kProjectNotStored});
        EXPECT_FALSE(stamped);
        // The dialog and the main form show what is stored.
        EXPECT_EQ(d.GetDlgItemText(CProjectDlg::IDC_UP_FLOOR), "30");
        EXPECT_EQ(d.GetDlgItemText(CProjectDlg::IDC_BUILDER), "乙方公司");
        EXPECT_EQ(form().FieldText(helmapp::CHelmView::IDC_BUILDER_UNIT), "乙方公司");
        // A second try starts from the stored row: it is not refused and keeps the other workstation's change.
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        d.PressButton(CProjectDlg::IDC_SAVE);
        for (const std::string& text : driver_->MessageTexts()) EXPECT_EQ(text.rfind(helm::kRecordChanged, 0), std::string::npos);
        d.PressButton(CProjectDlg::IDC_CLOSE);
    });
    EXPECT_EQ(row("SELECT builderunit, upfloor FROM projects WHERE id = 100", 2),
              (std::vector<std::string>{"乙方公司", "30.000000"}));
    EXPECT_EQ(row("SELECT dvalue FROM stattribute WHERE aid = ? AND sid IN "
                  "(SELECT sid FROM stemplates WHERE pid = 100 AND tag = 1)",
                  1, {builderAid_}),
              std::vector<std::string>{"乙方公司"});
    EXPECT_EQ(count("zunro_log", "projname = '总图' AND operate = '修改项目' AND state = '失败'"), 1);

    // Opened again, the dialog shows the other workstation's row and saves.
    withDialog(helmapp::ID_PROJECT_MODIFY, "CProjectDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(CProjectDlg::IDC_BUILDER), "乙方公司");
        d.Item<ui::Edit>(CProjectDlg::IDC_UP_FLOOR)->UserType("45");
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(CProjectDlg::IDC_SAVE));
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"操作成功！"});
        // The dialog stays open: its next save starts from what it stored.
        d.Item<ui::Edit>(CProjectDlg::IDC_DOWN_FLOOR)->UserType("3");
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(CProjectDlg::IDC_SAVE));
        EXPECT_EQ(driver_->MessageTexts().back(), "操作成功！");
        d.PressButton(CProjectDlg::IDC_CLOSE);
    });
    EXPECT_EQ(row("SELECT builderunit, upfloor, downfloor FROM projects WHERE id = 100", 3),
              (std::vector<std::string>{"乙方公司", "45.000000", "3.000000"}));
}

TEST_P(TwoWorkstationsTest, TheSecondSaveOfAUserIsRefusedAndTheFirstStays) {
    startAs(1);
    bool edited = false;
    driver_->QueueDialog("CUserManageDlg", [&](ui::Dialog& d) {
        auto& list = dynamic_cast<CUserManageDlg&>(d);
        bool reopened = false;
        driver_->QueueDialog("CUserDlg", [&](ui::Dialog& u) {
            edited = true;
            EXPECT_EQ(u.GetDlgItemText(CUserDlg::IDC_PHONE1), "1111");
            otherWorkstation("user wang 2222");
            EXPECT_EQ(row("SELECT phone1 FROM users WHERE userid = 40", 1), std::vector<std::string>{"2222"});
            u.Item<ui::Edit>(CUserDlg::IDC_NAME)->UserType("王工程");
            driver_->ClearMessages();
            driver_->Answer(ui::IDOK);
            // The editor ends and the list opens it again on the other
            // workstation's row, which saves.
            driver_->QueueDialog("CUserDlg", [&](ui::Dialog& again) {
                reopened = true;
                EXPECT_EQ(row("SELECT firstname, phone1 FROM users WHERE userid = 40", 2),
                          (std::vector<std::string>{"王工", "2222"}));
                EXPECT_EQ(again.GetDlgItemText(CUserDlg::IDC_PHONE1), "2222");
                EXPECT_EQ(again.GetDlgItemText(CUserDlg::IDC_NAME), "王工");
                again.Item<ui::Edit>(CUserDlg::IDC_NAME)->UserType("王工程");
                driver_->ClearMessages();
                ASSERT_TRUE(again.PressButton(ui::IDOK));
                for (const std::string& m : driver_->MessageTexts()) EXPECT_NE(m, helm::kRecordChanged);
                EXPECT_TRUE(again.isEnded());
            });
            ASSERT_TRUE(u.PressButton(ui::IDOK));
            EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{helm::kRecordChanged});
            EXPECT_TRUE(u.isEnded());
        });
        ASSERT_TRUE(list.Grid().UserDoubleClick(rowOfLogin(list.Grid(), "wang"), 1));
        EXPECT_TRUE(reopened);
        list.PressButton(CUserManageDlg::IDC_CLOSE);
    });
    ASSERT_TRUE(helmapp::theApp.GetMainFrame()->UserCommand(helmapp::ID_USER_MANAGE));
    EXPECT_TRUE(edited);
    EXPECT_EQ(row("SELECT firstname, phone1 FROM users WHERE userid = 40", 2),
              (std::vector<std::string>{"王工程", "2222"}));
}

// The title block stores the sub-item number typed there: that is the
// dialog's own change, and its next save goes through.
TEST_P(TwoWorkstationsTest, TheTitleBlocksSubItemNumberIsNoOtherWorkstationsChange) {
    exec("UPDATE setupdesk SET zusys_value = '1' WHERE zusys_name = 'ProjChildNumber'");
    const auto code7 = column("SELECT id FROM attributes WHERE required = 7 ORDER BY id");
    ASSERT_FALSE(code7.empty());
    startAs(1);
    select(100);
    withDialog(helmapp::ID_PROJECT_MODIFY, "CProjectDlg", [&](ui::Dialog& d) {
        d.Item<ui::Edit>(CProjectDlg::IDC_BUILDER)->UserType("丙方公司");
        driver_->QueueDialog("CProjectStampDlg", [&](ui::Dialog& s) {
            auto& g = *s.Item<ui::GridCtrl>(helmapp::CProjectStampDlg::IDC_GRID);
            for (int r = 1; r < g.GetRowCount(); ++r)
                if (std::to_string(g.GetItemData(r, 0)) == code7[0]) g.SetItemText(r, 1, "子-9");
            driver_->Answer(ui::IDOK);
            s.PressButton(ui::IDOK);
        });
        driver_->ClearMessages();
        ASSERT_TRUE(d.PressButton(CProjectDlg::IDC_SAVE));
        EXPECT_EQ(row("SELECT prjchildnumber FROM projects WHERE id = 100", 1), std::vector<std::string>{"子-9"});
        d.Item<ui::Edit>(CProjectDlg::IDC_UP_FLOOR)->UserType("31");
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(CProjectDlg::IDC_SAVE));
        EXPECT_EQ(driver_->MessageTexts().back(), "操作成功！");
        d.PressButton(CProjectDlg::IDC_CLOSE);
    });
    EXPECT_EQ(row("SELECT upfloor FROM projects WHERE id = 100", 1), std::vector<std::string>{"31.000000"});
}

// Both make the project's missing title block again: the one that saves
// second, from a project that had no set when it chose, is refused, and the
// first one's set and values stay.
TEST_P(TwoWorkstationsTest, TheSecondNewTitleBlockOfAProjectIsRefusedAndTheFirstStays) {
    exec("DELETE FROM stattribute WHERE sid = 10");
    exec("DELETE FROM stemplates WHERE sid = 10");
    exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (3, '院标准图框', ' ', 0, 13, 0)");
    exec("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (3, 5, '305', ''), (2, 5, '205', '')");
    const std::string projectSet = "SELECT s.sfid, a.dvalue FROM stemplates s, stattribute a "
                                   "WHERE s.pid = 100 AND s.tag = 1 AND a.sid = s.sid AND a.aid = 5";
    startAs(1);
    select(100);
    withDialog(helmapp::ID_PROJECT_MODIFY, "CProjectDlg", [&](ui::Dialog& d) {
        bool refused = false;
        driver_->QueueDialog("CProjectStampDlg", [&](ui::Dialog& s) {
            driver_->Answer(ui::IDYES);
            ASSERT_TRUE(s.PressButton(ui::IDOK));
            otherWorkstation("stamp 100 院标准图框 B2设计");
            EXPECT_EQ(row(projectSet, 2), (std::vector<std::string>{"13", "B2设计"}));
            refused = SaveRefusedFromTemplate(*driver_, s, "图框B");
            s.EndDialog(ui::IDCANCEL);
        });
        d.PressButton(CProjectDlg::IDC_TITLE_BLOCK);
        EXPECT_TRUE(refused);
        d.PressButton(CProjectDlg::IDC_CLOSE);
    });
    EXPECT_EQ(count("stemplates", "pid = 100 AND tag = 1"), 1);
    EXPECT_EQ(row(projectSet, 2), (std::vector<std::string>{"13", "B2设计"}));
}

// 添加项目's own title-block step, while the other workstation makes the new
// project its title block from 修改项目: this one's save is refused, and
// leaving the step keeps the project, which has a title block by then (the
// other's), confirmed with its default rights and its place in the tree.
TEST_P(TwoWorkstationsTest, ANewProjectsTitleBlockStoredElsewhereRefusesItsOwnAndKeepsTheProject) {
    exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (3, '院标准图框', ' ', 0, 13, 0)");
    exec("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (3, 5, '305', ''), (2, 5, '205', '')");
    startAs(1);
    select(100);
    int id = 0;
    auto projectSet = [&] {
        return row("SELECT s.sfid, a.dvalue FROM stemplates s, stattribute a "
                   "WHERE s.pid = ? AND s.tag = 1 AND a.sid = s.sid AND a.aid = 5",
                   2, {id});
    };
    withDialog(helmapp::ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        d.SetDlgItemText(CProjectDlg::IDC_NUMBER, "P-2");
        d.SetDlgItemText(CProjectDlg::IDC_NAME, "二号楼");
        d.SetDlgItemText(CProjectDlg::IDC_BUILDER, "建设局");
        ASSERT_TRUE(d.Item<ui::ComboBox>(CProjectDlg::IDC_LEADER)->UserSelect("王工"));
        ASSERT_TRUE(d.Item<ui::ComboBox>(CProjectDlg::IDC_BASE)->UserSelect("桩基"));
        bool refused = false;
        driver_->QueueDialog("CProjectStampDlg", [&](ui::Dialog& s) {
            const auto made = column("SELECT id FROM projects WHERE name = '二号楼'");
            ASSERT_EQ(made.size(), 1u);
            id = std::stoi(made[0]);
            otherWorkstation("stamp " + made[0] + " 院标准图框 B2设计");
            EXPECT_EQ(projectSet(), (std::vector<std::string>{"13", "B2设计"}));
            refused = SaveRefusedFromTemplate(*driver_, s, "图框B");
            s.EndDialog(ui::IDCANCEL);
        });
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(CProjectDlg::IDC_SAVE));
        EXPECT_TRUE(refused);
        EXPECT_EQ(driver_->MessageTexts().back(), helm::kProjectKeptText);
        d.PressButton(CProjectDlg::IDC_CLOSE);
    });
    ASSERT_GT(id, 0);
    EXPECT_EQ(count("projects", "id = ? AND name = '二号楼'", {id}), 1);
    EXPECT_EQ(count("project_levels", "ccode = ? AND pcode = 100", {id}), 1);
    EXPECT_EQ(count("zunro_log", "projname = '二号楼' AND operate = '创建项目' AND state = '成功'"), 1);
    EXPECT_EQ(count("stemplates", "pid = ? AND tag = 1", {id}), 1);
    EXPECT_EQ(projectSet(), (std::vector<std::string>{"13", "B2设计"}));
    EXPECT_EQ(column("SELECT funid FROM project_rights WHERE pid = ? AND userid = 1 ORDER BY funid", {id}),
              (std::vector<std::string>{"72", "73", "74", "78", "84", "180"}));
    auto& t = helmapp::theApp.m_pLeftView->GetTreeCtrl();
    EXPECT_NE(t.FindItemByData(id), nullptr);
}

ZT_INSTANTIATE_ENGINES(TwoWorkstationsTest);

}  // namespace
}  // namespace ht
