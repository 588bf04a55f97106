// The group "任务安排" of the project dialog in the running program: the
// members of a project by role and by speciality and stage, chosen with the
// user picker, written as the project's assign rows when the project is saved.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include <barrier>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "admin/system_settings.h"
#include "controls/picker_ids.h"
#include "dbops/sql/conn.h"
#include "projects/project_form.h"
#include "projects/project_members.h"
#include "projects/project_dlg.h"
#include "projects/project_member_grids.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "tree_fixture.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

namespace ht {
namespace {

using namespace helmapp;
using Dlg = CProjectDlg;
using Grids = CProjectMemberGrids;
using Texts = std::vector<std::string>;

constexpr int kMatrix = Grids::IDC_GRID_MEMBERS;
constexpr int kRoles = Grids::IDC_GRID_ROLES;

// Seed: specialities 1 建筑 .. 5 暖通; stages 1 设计, 2 校对, 3 审核, 5 专业负责人,
// 6 制图 in the member grid (columns 1-5, 备注 in 6) and 4 审定 in the role grid.
class ProjectMembersTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        if (IsSkipped()) return;
        addProject({100, "总图"});
        addProject({101, "c", 100, 0, "P-1", 40});
        exec("INSERT INTO basetype (id, name) VALUES (3, '桩基')");
        exec("UPDATE projects SET basetype = 3, builderunit = '甲方' WHERE id = 101");
        exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES "
             "(2, '图框B', ' ', 0, 12, 0), (10, '总图', ' ', 1, 12, 100)");
        exec("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (2, 6, 206, '结施')");
        addUser(40, "wang", "pw", "王工", {});
        exec("UPDATE users SET specialty = 0 WHERE userid = 40");
        // Two users share a first name; all hold speciality 建筑, 李四 结构 too.
        addUser(10, "zhang1", "pw", "张三", {}, 0, {1});
        addUser(11, "zhang2", "pw", "张三", {}, 0, {1});
        addUser(12, "li", "pw", "李四", {}, 0, {1, 2});
        exec("INSERT INTO assign (pid, userid, wid, specialty, remark) VALUES "
             "(101, 10, 1, 1, 'A'), (101, 10, 1, 1, 'A'), (101, 12, 2, 1, 'B'), "
             "(101, 12, 1, 2, ''), (101, 11, 4, -1, '')");
    }
    static Grids& grids(ui::Dialog& d) { return static_cast<Dlg&>(d).m_members; }
    static ui::GridCtrl& grid(ui::Dialog& d, int id) {
        return id == kMatrix ? grids(d).m_gridMembers : grids(d).m_gridRoles;
    }
    static std::vector<int> cellIds(ui::Dialog& d, int id, int row, int col) {
        std::vector<int> ids;
        for (const auto& u : grids(d).CellUsers(id, row, col)) ids.push_back(u.id);
        return ids;
    }
    // The picker's next run: the users are moved to the chosen list and the
    // dialog is confirmed; the preset users' ids are recorded.
    void chooseNext(std::vector<int> users, std::vector<int>* preset = nullptr) {
        driver_->QueueDialog("CSelectUserDlg", [users, preset](ui::Dialog& d) {
            auto* chosen = d.Item<ui::ListBox>(seldlg::IDC_CHOSEN);
            auto* candidates = d.Item<ui::ListBox>(seldlg::IDC_CANDIDATES);
            ASSERT_NE(chosen, nullptr);
            if (preset)
                for (int i = 0; i < chosen->GetCount(); ++i) preset->push_back(int(chosen->GetItemData(i)));
            if (users.empty()) d.PressButton(seldlg::IDC_REMOVE_ALL);
            for (int id : users)
                for (int i = 0; i < candidates->GetCount(); ++i)
                    if (candidates->GetItemData(i) == id) candidates->UserSelect(i);
            d.PressButton(seldlg::IDC_ADD);
            d.PressButton(ui::IDOK);
        });
    }
    static void fill(ui::Dialog& d, const std::string& name) {
        d.SetDlgItemText(Dlg::IDC_NUMBER, "P-7");
        d.SetDlgItemText(Dlg::IDC_NAME, name);
        ASSERT_TRUE(d.Item<ui::ComboBox>(Dlg::IDC_LEADER)->UserSelect("王工"));
        ASSERT_TRUE(d.Item<ui::ComboBox>(Dlg::IDC_BASE)->UserSelect("桩基"));
    }
    void titleBlock(bool save) {
        driver_->QueueDialog("CProjectStampDlg", [this, save](ui::Dialog& s) {
            if (!save) return s.EndDialog(ui::IDCANCEL);
            driver_->Answer(ui::IDOK);
            s.PressButton(ui::IDOK);
        });
    }
    // "userid wid specialty remark" of the project's rows, sorted.
    Texts assignRows(int projectId) {
        Texts out;
        const char* order = " FROM assign WHERE pid = ? ORDER BY userid, wid, specialty";
        const Texts users = column(std::string("SELECT userid") + order, {projectId});
        const Texts wids = column(std::string("SELECT wid") + order, {projectId});
        const Texts specs = column(std::string("SELECT specialty") + order, {projectId});
        const Texts remarks = column(std::string("SELECT remark") + order, {projectId});
        for (size_t i = 0; i < users.size(); ++i)
            out.push_back(users[i] + " " + wids[i] + " " + specs[i] + " " + remarks[i]);
        return out;
    }
    int idOf(const std::string& name) {
        const auto v = column("SELECT id FROM projects WHERE name = ?", {name});
        return v.size() == 1 ? std::stoi(v[0]) : -1;
    }
};

// Modify: the role member in grid 1092, the others in grid 1002 with the
// row's two remarks joined; a save writes every row again, each (user,
// stage, speciality) once, and logs each person as added.
TEST_P(ProjectMembersTest, AModifiedProjectShowsItsMembersAndWritesThemAgain) {
    startAs(1);
    select(101);
    const int logs = count("zunro_log", "type = 1");
    withDialog(ID_PROJECT_MODIFY, "CProjectDlg", [&](ui::Dialog& d) {
        ui::GridCtrl& m = grid(d, kMatrix);
        ui::GridCtrl& r = grid(d, kRoles);
        ASSERT_EQ(m.GetRowCount(), 6);
        ASSERT_EQ(m.GetColumnCount(), 7);
        EXPECT_EQ((Texts{m.GetItemText(0, 1), m.GetItemText(0, 6), m.GetItemText(2, 0)}),
                  (Texts{"设计", "备注", "结构"}));
        EXPECT_EQ(m.GetItemText(1, 1), "张三, 张三");
        EXPECT_EQ(cellIds(d, kMatrix, 1, 1), (std::vector<int>{10, 10}));
        EXPECT_EQ(m.GetItemText(1, 2), "李四");
        EXPECT_EQ(m.GetItemText(2, 1), "李四");
        EXPECT_EQ(m.GetItemText(1, 6), "A, B");
        ASSERT_TRUE(r.IsWindowVisible());
        ASSERT_EQ(r.GetRowCount(), 2);
        EXPECT_EQ((Texts{r.GetItemText(0, 1), r.GetItemText(1, 0), r.GetItemText(1, 1)}),
                  (Texts{"人员", "审定", "张三"}));
        EXPECT_EQ(r.GetItemData(1, 0), 4);
        EXPECT_EQ(cellIds(d, kRoles, 1, 1), std::vector<int>{11});
        EXPECT_EQ(m.widget()->width(), Grids::kMembersWidth);
        EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_MEMBER_ADD)->IsWindowEnabled());

        // The second 张三 into 建筑 x 审核: the cell starts without preset users.
        std::vector<int> preset;
        chooseNext({11}, &preset);
        ASSERT_TRUE(m.UserDoubleClick(1, 3));
        EXPECT_TRUE(preset.empty());
        EXPECT_EQ(m.GetItemText(1, 3), "张三");
        EXPECT_EQ(cellIds(d, kMatrix, 1, 3), std::vector<int>{11});
        // A cell's own users are the picker's preset, by id.
        chooseNext({}, &preset);
        ASSERT_TRUE(m.UserDoubleClick(1, 1));
        ASSERT_FALSE(preset.empty());
        for (int id : preset) EXPECT_EQ(id, 10);
        EXPECT_EQ(m.GetItemText(1, 1), "");
        chooseNext({10});
        ASSERT_TRUE(m.UserDoubleClick(1, 1));
        // The remark is typed in place, the names are not.
        EXPECT_FALSE(m.UserEdit(1, 2, "王五"));
        EXPECT_FALSE(r.UserEdit(1, 1, "王五"));

        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_EQ(driver_->MessageTexts(), Texts{"操作成功！"});
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    EXPECT_EQ(assignRows(101),
              (Texts{"10 1 1 A, B", "11 3 1 A, B", "11 4 -1 ", "12 1 2 ", "12 2 1 A, B"}));
    EXPECT_EQ(count("zunro_log", "type = 1 AND projname = 'c' AND operate LIKE '添加人员:<%'"), 5);
    EXPECT_EQ(count("zunro_log", "type = 1 AND operate = '从项目中删除所有人员'"), 0);
    EXPECT_EQ(count("zunro_log", "type = 1"), logs + 6);  // and "修改项目"

    // The joined remark comes back once, not once per member.
    withDialog(ID_PROJECT_MODIFY, "CProjectDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(grid(d, kMatrix).GetItemText(1, 6), "A, B");
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
}

// A refused member insert is told, and the save is not called a success: the
// earlier members stay, without log rows of the refused write.
// The project's row and its members are one write: a member that cannot be
// written leaves the typed change of the row unstored too, and the text says so.
TEST_P(ProjectMembersTest, ARefusedMemberWriteIsToldAndKeepsTheEarlierMembers) {
    startAs(1);
    select(101);
    const Texts before = assignRows(101);
    const Texts floorBefore = column("SELECT upfloor FROM projects WHERE id = 101");
    catalog().refuse("no_assign", "INSERT", "assign");
    withDialog(ID_PROJECT_MODIFY, "CProjectDlg", [&](ui::Dialog& d) {
        d.Item<ui::Edit>(Dlg::IDC_UP_FLOOR)->UserType("45");
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_EQ(driver_->MessageTexts(), Texts{std::string("数据库操作失败!") + helm::kProjectNotStored});
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_UP_FLOOR), "45");
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    EXPECT_EQ(assignRows(101), before);
    EXPECT_EQ(column("SELECT upfloor FROM projects WHERE id = 101"), floorBefore);
    EXPECT_EQ(count("zunro_log", "type = 1 AND operate LIKE '添加人员:<%'"), 0);
}

// Two workstations save one project's member list, empty as both loaded it,
// at the same moment, each on a connection of its own: one save is stored,
// the other finds the list changed, and the rows are the stored save's alone.
TEST_P(ProjectMembersTest, TwoSavesOfAnEmptyMemberListNeverBothStore) {
    // The threads write no log rows through the shared connection.
    struct NoLog {
        int was = std::exchange(helm::g_sysSettings.m_nLogResponse, 2);
        ~NoLog() { helm::g_sysSettings.m_nLogResponse = was; }
    } noLog;
    const std::vector<helm::AssignItem> members[2] = {{{100, 10, 1, 1, "张三", ""}},
                                                      {{100, 12, 2, 1, "李四", ""}}};
    const Texts stored[2] = {{"10 1 1 "}, {"12 2 1 "}};
    helm::MemberWrite how;
    how.logReplace = false;
    how.grantDrawingRights = false;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        exec("DELETE FROM assign WHERE pid = 100");
        std::vector<dbops::Conn> conns;
        std::vector<dbops::LoadedRecord> loaded;
        for (int k = 0; k < 2; ++k) {
            conns.push_back(dbops::Conn::PerCall());
            ASSERT_TRUE(conns.back().ok());
            loaded.push_back(dbops::RecordAsLoaded(conns.back(), {helm::projectMembersRead(100)}));
            ASSERT_EQ(loaded.back().size(), 1u);
        }
        std::barrier start(2);
        dbops::RowCheck results[2] = {dbops::RowCheck::Failed, dbops::RowCheck::Failed};
        std::vector<std::thread> saves;
        for (int k = 0; k < 2; ++k)
            saves.emplace_back([&, k] {
                start.arrive_and_wait();
                results[k] = dbops::WriteIfUnchanged(conns[size_t(k)], loaded[size_t(k)], [&](dbops::Conn& in) {
                    return helm::writeMembersIn(in, 100, "总图", members[k], how);
                });
            });
        for (auto& t : saves) t.join();
        const int first = results[0] == dbops::RowCheck::Unchanged ? 0 : 1;
        ASSERT_EQ(results[first], dbops::RowCheck::Unchanged);
        ASSERT_EQ(results[1 - first], dbops::RowCheck::Changed);
        ASSERT_EQ(assignRows(100), stored[first]);
    }
}

// Add: the chosen members are written under the new id when the title block
// is saved, and go with the project when it is not.
TEST_P(ProjectMembersTest, ANewProjectsMembersStayOnlyWithItsSavedTitleBlock) {
    startAs(1);
    select(100);
    for (const bool save : {false, true}) {
        const std::string name = save ? "A" : "A1";
        withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
            ui::GridCtrl& m = grid(d, kMatrix);
            EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_MEMBER_ADD)->IsWindowEnabled());
            fill(d, name);
            chooseNext({10, 11});
            ASSERT_TRUE(m.UserDoubleClick(1, 1));
            EXPECT_EQ(m.GetItemText(1, 1), "张三,张三");
            ASSERT_TRUE(m.UserEdit(1, 6, " 加急 "));
            // The add button picks for the selected cell.
            ASSERT_TRUE(m.UserClick(2, 2));
            EXPECT_TRUE(d.GetDlgItem(Dlg::IDC_MEMBER_ADD)->IsWindowEnabled());
            chooseNext({12});
            ASSERT_TRUE(d.PressButton(Dlg::IDC_MEMBER_ADD));
            EXPECT_EQ(m.GetItemText(2, 2), "李四");
            chooseNext({12});
            ASSERT_TRUE(grid(d, kRoles).UserDoubleClick(1, 1));
            titleBlock(save);
            ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
            // The next project starts with both grids in place and empty.
            EXPECT_EQ(m.GetRowCount(), 6);
            EXPECT_EQ(m.GetColumnCount(), 7);
            EXPECT_EQ(m.GetItemText(1, 0), "建筑");
            EXPECT_EQ(m.GetItemText(1, 1), "");
            EXPECT_EQ(m.GetItemText(1, 6), "");
            EXPECT_EQ(grid(d, kRoles).GetItemText(1, 0), "审定");
            EXPECT_EQ(grid(d, kRoles).GetItemText(1, 1), "");
            EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
        });
    }
    EXPECT_EQ(idOf("A1"), -1);
    EXPECT_EQ(count("assign", "pid NOT IN (SELECT id FROM projects)"), 0);
    EXPECT_EQ(count("zunro_log", "projname = 'A1'"), 0);
    const int id = idOf("A");
    ASSERT_GT(id, 0);
    EXPECT_EQ(assignRows(id), (Texts{"10 1 1 加急", "11 1 1 加急", "12 2 2 ", "12 4 -1 "}));
    EXPECT_EQ(count("zunro_log", "projname = 'A' AND operate = '添加人员:<张三>到项目中'"), 2);
}

// Two projects added one after the other in one run of the form: the second
// gets the members chosen for it in the rebuilt grids, none of the first's.
TEST_P(ProjectMembersTest, TheNextProjectOfTheFormGetsOnlyItsOwnMembers) {
    startAs(1);
    select(100);
    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        fill(d, "A");
        chooseNext({12});
        ASSERT_TRUE(grid(d, kRoles).UserDoubleClick(1, 1));
        chooseNext({10});
        ASSERT_TRUE(grid(d, kMatrix).UserDoubleClick(1, 1));
        titleBlock(true);
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));

        fill(d, "B");
        chooseNext({11});
        ASSERT_TRUE(grid(d, kMatrix).UserDoubleClick(1, 3));
        titleBlock(true);
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    EXPECT_TRUE(driver_->Faults().empty());
    EXPECT_EQ(assignRows(idOf("A")), (Texts{"10 1 1 ", "12 4 -1 "}));
    EXPECT_EQ(assignRows(idOf("B")), (Texts{"11 3 1 "}));
}

// A new project whose members the database refuses is not left half-made:
// the refusal is told, the project and this save's log rows go, the form
// keeps what was typed, and a second save once the database takes the
// members again stores the whole project.
TEST_P(ProjectMembersTest, ARefusedMemberWriteOfANewProjectLeavesNoProject) {
    startAs(1);
    select(100);
    catalog().refuse("no_assign", "INSERT", "assign");
    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        fill(d, "A");
        chooseNext({10});
        ASSERT_TRUE(grid(d, kMatrix).UserDoubleClick(1, 1));
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_EQ(driver_->MessageTexts(), Texts{"数据库操作失败!"});
        // No title block was asked for: a dialog without its handler is a fault.
        EXPECT_TRUE(driver_->Faults().empty());
        EXPECT_EQ(idOf("A"), -1);
        EXPECT_EQ(count("project_levels", "name = 'A'"), 0);
        EXPECT_EQ(count("zunro_log", "projname = 'A'"), 0);
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_NAME), "A");
        EXPECT_EQ(grid(d, kMatrix).GetItemText(1, 1), "张三");

        catalog().dropTrigger("no_assign", "assign");
        titleBlock(true);
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    ASSERT_GT(idOf("A"), 0);
    EXPECT_EQ(assignRows(idOf("A")), (Texts{"10 1 1 "}));
    EXPECT_EQ(count("zunro_log", "projname = 'A' AND operate = '创建项目'"), 1);
}

// "删除" and the Delete key empty the selected name cells, never a remark;
// with nothing selected a message says so.
TEST_P(ProjectMembersTest, DeletingEmptiesTheSelectedNamesButNotTheRemark) {
    startAs(1);
    select(101);
    withDialog(ID_PROJECT_MODIFY, "CProjectDlg", [&](ui::Dialog& d) {
        ui::GridCtrl& m = grid(d, kMatrix);
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        grids(d).OnDeleteMembers();
        EXPECT_EQ(driver_->MessageTexts(), Texts{"未选择记录，无法删除！"});

        ASSERT_TRUE(m.UserClick(1, 6));
        ASSERT_TRUE(d.PressButton(Dlg::IDC_MEMBER_DELETE));
        EXPECT_EQ(m.GetItemText(1, 6), "A, B");
        EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_MEMBER_DELETE)->IsWindowEnabled());

        ASSERT_TRUE(m.UserClick(1, 1));
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(m.widget(), &key);
        EXPECT_EQ(m.GetItemText(1, 1), "");
        EXPECT_TRUE(grids(d).CellUsers(kMatrix, 1, 1).empty());

        ASSERT_TRUE(grid(d, kRoles).UserClick(1, 1));
        EXPECT_EQ(m.GetSelectedCount(), 0);
        QCoreApplication::sendEvent(grid(d, kRoles).widget(), &key);
        EXPECT_EQ(grid(d, kRoles).GetItemText(1, 1), "");
        // Nothing reaches the database until the project is saved.
        EXPECT_EQ(count("assign", "pid = 101"), 5);
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    EXPECT_EQ(count("assign", "pid = 101"), 5);
}

// Without a project-wide role the role grid hides and grid 1002 takes its
// place, 730 pixels wide.
TEST_P(ProjectMembersTest, WithoutAProjectWideRoleTheMemberGridTakesTheRoleGridsPlace) {
    startAs(1);
    select(100);
    int roleLeft = -1;
    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        ASSERT_TRUE(grid(d, kRoles).IsWindowVisible());
        roleLeft = grid(d, kRoles).widget()->x();
        EXPECT_EQ(grid(d, kMatrix).widget()->width(), Grids::kMembersWidth);
        EXPECT_GT(grid(d, kMatrix).widget()->x(), roleLeft);
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    exec("UPDATE wstage SET isspecsmapping = 1 WHERE id = 4");
    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        ui::GridCtrl& m = grid(d, kMatrix);
        EXPECT_FALSE(grid(d, kRoles).IsWindowVisible());
        EXPECT_FALSE(grids(d).m_bRoleGridShown);
        EXPECT_EQ(m.widget()->x(), roleLeft);
        EXPECT_EQ(m.widget()->width(), Grids::kMembersWideWidth);
        EXPECT_EQ(m.GetColumnCount(), 8);
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
}

// "载入项目资料" brings the chosen project's members; the new project is
// saved with them.
TEST_P(ProjectMembersTest, LoadingFromAProjectBringsItsMembers) {
    startAs(1);
    select(100);
    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        driver_->QueueDialog("CSelectProjectDlg", [&](ui::Dialog& pick) {
            auto& list = *pick.Item<ui::ListCtrl>(seldlg::IDC_PROJECT_LIST);
            ASSERT_EQ(list.GetItemCount(), 2);
            list.SetItemSelected(1, true);
            pick.PressButton(ui::IDOK);
        });
        ASSERT_TRUE(d.PressButton(Dlg::IDC_LOAD));
        EXPECT_EQ(grid(d, kMatrix).GetItemText(1, 1), "张三, 张三");
        EXPECT_EQ(cellIds(d, kRoles, 1, 1), std::vector<int>{11});
        d.SetDlgItemText(Dlg::IDC_NAME, "c2");
        titleBlock(true);
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    const int id = idOf("c2");
    ASSERT_GT(id, 0);
    EXPECT_EQ(assignRows(id), (Texts{"10 1 1 A, B", "11 4 -1 ", "12 1 2 ", "12 2 1 A, B"}));
}

ZT_INSTANTIATE_ENGINES(ProjectMembersTest);

}  // namespace
}  // namespace ht
