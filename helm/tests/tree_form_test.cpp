// The project form view: the record of the selected project, its members in
// the speciality-by-stage matrix and the stage list, the edits through the
// user chooser and their save, and the single-project status change.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QString>

#include <algorithm>

#include "admin/system_settings.h"
#include "controls/picker_ids.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "tree_fixture.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace ht {
namespace {

using helmapp::CHelmView;
using helmapp::theApp;
using Texts = std::vector<std::string>;

constexpr int kMatrix = CHelmView::IDC_GRID_MEMBERS;
constexpr int kList = CHelmView::IDC_GRID_ROLES;

// Seed: specialities 1 建筑 .. 5 暖通; stages 1 设计, 2 校对, 3 审核, 5 专业负责人,
// 6 制图 in the matrix (columns 1-5, 备注 in 6) and 4 审定 in the list.
class FormTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        if (IsSkipped()) return;
        // Two users share a first name; all hold speciality 建筑 so the
        // chooser of that row lists them.
        addUser(10, "zhang1", "pw", "张三", {1}, 0, {1});
        addUser(11, "zhang2", "pw", "张三", {1}, 0, {1});
        addUser(12, "li", "pw", "李四", {1}, 0, {1});
        exec("INSERT INTO projecttype (id, name) VALUES (7, '住宅')");
        exec("INSERT INTO basetype (id, name) VALUES (8, '桩基')");
        exec("INSERT INTO structtype (id, name) VALUES (9, '框架')");
        addProject({1, "办公楼", 0, 0, "P-01", 12, "2004-03-05 00:00:00", 7});
        addProject({2, "住宅楼", 0, 0, "P-02"});
        exec(
            "UPDATE projects SET manager = 1, builderunit = '某公司', basetype = 8, structtype = 9 "
            "WHERE id = 1");
        exec(
            "INSERT INTO assign (pid, userid, wid, specialty, remark) VALUES "
            "(1, 10, 1, 1, 'A'), (1, 10, 1, 1, 'A'), (1, 12, 2, 1, 'a'), (1, 12, 1, 2, ''), "
            "(1, 11, 4, -1, '')");
    }
    std::string cell(int gridId, int row, int col) {
        auto& g = gridId == kMatrix ? form().m_gridMembers : form().m_gridRoles;
        return g.GetItemText(row, col);
    }
    std::vector<int> cellIds(int gridId, int row, int col) {
        std::vector<int> ids;
        for (const auto& u : form().CellUsers(gridId, row, col)) ids.push_back(u.id);
        return ids;
    }
    // The chooser's next run: the preset users' ids are recorded, the users
    // are moved to the chosen list and the dialog is confirmed.
    void chooseNext(std::vector<int> users, std::vector<int>* preset = nullptr) {
        driver_->QueueDialog("CSelectUserDlg", [users, preset](ui::Dialog& d) {
            auto* chosen = d.Item<ui::ListBox>(helmapp::seldlg::IDC_CHOSEN);
            auto* candidates = d.Item<ui::ListBox>(helmapp::seldlg::IDC_CANDIDATES);
            ASSERT_NE(chosen, nullptr);
            if (preset)
                for (int i = 0; i < chosen->GetCount(); ++i)
                    preset->push_back(int(chosen->GetItemData(i)));
            for (int id : users)
                for (int i = 0; i < candidates->GetCount(); ++i)
                    if (candidates->GetItemData(i) == id) candidates->UserSelect(i);
            d.PressButton(helmapp::seldlg::IDC_ADD);
            d.PressButton(ui::IDOK);
        });
    }
    // "userid wid specialty remark" of the project's rows, sorted.
    Texts assignRows(int projectId) {
        Texts out;
        const Texts users = column(
            "SELECT userid FROM assign WHERE pid = ? ORDER BY userid, wid, specialty", {projectId});
        const Texts wids = column(
            "SELECT wid FROM assign WHERE pid = ? ORDER BY userid, wid, specialty", {projectId});
        const Texts specs =
            column("SELECT specialty FROM assign WHERE pid = ? ORDER BY userid, wid, specialty",
                   {projectId});
        const Texts remarks = column(
            "SELECT remark FROM assign WHERE pid = ? ORDER BY userid, wid, specialty", {projectId});
        for (size_t i = 0; i < users.size(); ++i)
            out.push_back(users[i] + " " + wids[i] + " " + specs[i] + " " + remarks[i]);
        return out;
    }
};

TEST_P(FormTest, ShowsTheRecordAndTheMembersOfTheSelectedProject) {
    exec("UPDATE attributes SET name = '业主单位' WHERE required = 4");
    setSetting("ProjChildNumber", "1");
    exec("UPDATE projects SET prjchildnumber = 'Z-7' WHERE id = 1");
    startAs();
    CHelmView& f = form();
    EXPECT_EQ(f.FieldText(CHelmView::IDC_BUILDER_LABEL), "业主单位：");
    select(1);

    const std::pair<int, std::string> fields[] = {
        {CHelmView::IDC_PROJECT_NAME, "办公楼"}, {CHelmView::IDC_PRJ_NUMBER, "P-01"},
        {CHelmView::IDC_STATUS, "进行"},         {CHelmView::IDC_MANAGER, "系统管理员"},
        {CHelmView::IDC_ORGANIZER, "李四"},      {CHelmView::IDC_BUILDER_UNIT, "某公司"},
        {CHelmView::IDC_PROJECT_TYPE, "住宅"},   {CHelmView::IDC_BASE_TYPE, "桩基"},
        {CHelmView::IDC_STRUCT_TYPE, "框架"},    {CHelmView::IDC_SERVER, "主服务器"},
        {CHelmView::IDC_CHILD_NUMBER, "Z-7"},
    };
    for (const auto& [id, text] : fields) EXPECT_EQ(f.FieldText(id), text) << id;
    EXPECT_FALSE(f.FieldText(CHelmView::IDC_BEGIN_TIME).empty());

    // Five specialities by five stages and the remark column.
    ASSERT_EQ(f.m_gridMembers.GetRowCount(), 6);
    ASSERT_EQ(f.m_gridMembers.GetColumnCount(), 7);
    EXPECT_EQ(
        (Texts{cell(kMatrix, 0, 1), cell(kMatrix, 0, 4), cell(kMatrix, 0, 6), cell(kMatrix, 2, 0)}),
        (Texts{"设计", "专业负责人", "备注", "结构"}));
    EXPECT_EQ(cell(kMatrix, 1, 1), "张三, 张三");
    EXPECT_EQ(cellIds(kMatrix, 1, 1), (std::vector<int>{10, 10}));
    EXPECT_EQ(cell(kMatrix, 1, 2), "李四");
    EXPECT_EQ(cell(kMatrix, 2, 1), "李四");
    // The remarks A and a show once.
    EXPECT_EQ(cell(kMatrix, 1, 6), "A");
    // The stage without speciality in the list, with its member.
    ASSERT_TRUE(f.m_gridRoles.IsWindowVisible());
    ASSERT_EQ(f.m_gridRoles.GetRowCount(), 2);
    EXPECT_EQ(cell(kList, 1, 0), "审定");
    EXPECT_EQ(f.m_gridRoles.GetItemData(1, 0), 4);
    EXPECT_EQ(cell(kList, 1, 1), "张三");
    EXPECT_EQ(cellIds(kList, 1, 1), std::vector<int>{11});

    // The manager may edit: the buttons are there, disabled until an edit.
    for (ui::Button* b : {&f.m_btnAdd, &f.m_btnDelete, &f.m_btnSave, &f.m_btnCancel}) {
        EXPECT_TRUE(b->IsWindowVisible());
        EXPECT_FALSE(b->IsWindowEnabled());
    }

    // A project whose row went meanwhile empties the form.
    exec("DELETE FROM projects WHERE id = 1");
    f.ShowProject();
    EXPECT_EQ(f.FieldText(CHelmView::IDC_PROJECT_NAME), "");
    EXPECT_EQ(f.m_strOrganizer, "");
    EXPECT_EQ(f.m_gridMembers.GetRowCount(), 0);
    EXPECT_TRUE(f.CellUsers(kList, 1, 1).empty());
}

// A cell given names by the chooser widens its column to show them; an
// empty column stays as narrow as its title made it.
TEST_P(FormTest, AnAssignedCellShowsItsNamesWhole) {
    startAs();
    select(1);
    CHelmView& f = form();
    auto& g = f.m_gridMembers;
    const int emptyWidth = g.GetColumnWidth(4);
    chooseNext({10, 11, 12});
    g.UserDoubleClick(1, 3);
    const std::string names = cell(kMatrix, 1, 3);
    ASSERT_EQ(names, "李四,张三,张三");
    QFontMetrics fm(g.widget()->font());
    EXPECT_GE(g.GetColumnWidth(3), fm.horizontalAdvance(QString::fromStdString(names)) + 4);
    EXPECT_EQ(g.GetColumnWidth(4), emptyWidth);
}

TEST_P(FormTest, AChosenUserIsStoredWithItsIdAmongUsersOfOneName) {
    exec("INSERT INTO drfiles (fid, pid, fileext) VALUES (100, 1, 'dxf'), (101, 1, 'dxf')");
    exec("INSERT INTO drfilehistory (fid, version) VALUES (100, 1)");
    exec("INSERT INTO security (fid, userid, flag) VALUES (100, 12, 5)");
    startAs();
    select(1);
    CHelmView& f = form();
    const int logs = count("zunro_log", "type = 1");

    // The second 张三 into 建筑 x 审核, both of them into 建筑 x 制图.
    std::vector<int> preset;
    chooseNext({11}, &preset);
    f.m_gridMembers.UserDoubleClick(1, 3);
    EXPECT_TRUE(preset.empty());
    EXPECT_EQ(cell(kMatrix, 1, 3), "张三");
    EXPECT_EQ(cellIds(kMatrix, 1, 3), std::vector<int>{11});
    EXPECT_TRUE(f.m_btnSave.IsWindowEnabled());
    EXPECT_TRUE(f.m_btnCancel.IsWindowEnabled());

    f.m_gridMembers.UserClick(1, 5);
    chooseNext({10, 11});
    ASSERT_TRUE(f.m_btnAdd.Click());
    EXPECT_EQ(cell(kMatrix, 1, 5), "张三,张三");
    // The cell's own users are the chooser's preset, by id.
    chooseNext({}, &preset);
    f.m_gridMembers.UserDoubleClick(1, 5);
    std::sort(preset.begin(), preset.end());
    EXPECT_EQ(preset, (std::vector<int>{10, 11}));
    EXPECT_EQ(driver_->Dialogs().size(), 3u);
    EXPECT_TRUE(driver_->Faults().empty());

    // The remark is typed in place; the names are not.
    EXPECT_FALSE(f.m_gridMembers.UserEdit(1, 1, "王五"));
    ASSERT_TRUE(f.m_gridMembers.UserEdit(1, 6, "A, 加急"));

    driver_->ClearMessages();
    ASSERT_TRUE(f.m_btnSave.Click());
    ASSERT_EQ(driver_->Messages().size(), 1u);
    EXPECT_EQ(driver_->Messages()[0].text, "保存成功！");
    EXPECT_EQ(driver_->Messages()[0].icon(), ui::MB_ICONINFORMATION);
    EXPECT_FALSE(f.m_btnSave.IsWindowEnabled());

    // Every member of the 建筑 row gets the row's whole remark; the doubled
    // row is saved once; the list member keeps speciality -1.
    EXPECT_EQ(assignRows(1), (Texts{"10 1 1 A, 加急", "10 6 1 A, 加急", "11 3 1 A, 加急",
                                    "11 4 -1 ", "11 6 1 A, 加急", "12 1 2 ", "12 2 1 A, 加急"}));
    EXPECT_EQ(
        count("zunro_log", "type = 1 AND projname = '办公楼' AND operate = '从项目中删除所有人员'"),
        1);
    EXPECT_EQ(count("zunro_log", "type = 1 AND operate = '添加人员:<张三>到项目中'"), 5);
    EXPECT_EQ(count("zunro_log", "type = 1"), logs + 8);
    // Rights on the drawing that has a version, for members without one;
    // user 12 already held one.
    EXPECT_EQ(column("SELECT userid FROM security WHERE fid = 100 AND flag = 0 ORDER BY userid"),
              (Texts{"10", "11"}));
    EXPECT_EQ(count("security", "userid = 12"), 1);
    EXPECT_EQ(count("security", "fid = 101"), 0);

    // The grids show what was stored.
    EXPECT_EQ(cellIds(kMatrix, 1, 3), std::vector<int>{11});
    std::vector<int> both = cellIds(kMatrix, 1, 5);
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<int>{10, 11}));
    EXPECT_EQ(cell(kMatrix, 1, 6), "A, 加急");
}

TEST_P(FormTest, DeleteCancelAndAFailedSaveKeepTheStoredMembers) {
    startAs();
    select(1);
    CHelmView& f = form();
    const Texts stored = assignRows(1);

    ASSERT_TRUE(f.m_gridMembers.UserClick(2, 1));
    ASSERT_TRUE(f.m_btnDelete.IsWindowEnabled());
    ASSERT_TRUE(f.m_btnDelete.Click());
    EXPECT_EQ(cell(kMatrix, 2, 1), "");
    EXPECT_TRUE(f.CellUsers(kMatrix, 2, 1).empty());
    EXPECT_FALSE(f.m_btnDelete.IsWindowEnabled());
    EXPECT_TRUE(f.m_btnSave.IsWindowEnabled());
    // Cancel brings back the members as loaded.
    ASSERT_TRUE(f.m_btnCancel.Click());
    EXPECT_EQ(cell(kMatrix, 2, 1), "李四");
    EXPECT_FALSE(f.m_btnSave.IsWindowEnabled());

    // Delete without a selection.
    f.m_gridMembers.ClearSelection();
    f.m_gridRoles.ClearSelection();
    f.OnBtnDelete();
    EXPECT_EQ(driver_->MessageTexts(), Texts{"未选择记录，无法删除！"});

    // A list cell, then a save whose inserts fail: one transaction, so the
    // stored members and the log stay as they were.
    ASSERT_TRUE(f.m_gridRoles.UserClick(1, 1));
    f.OnKeyDown(CHelmView::kKeyDelete);
    EXPECT_EQ(cell(kList, 1, 1), "");
    exec("ALTER TABLE assign DROP COLUMN remark");
    const int logs = count("zunro_log");
    driver_->ClearMessages();
    ASSERT_TRUE(f.m_btnSave.Click());
    ASSERT_EQ(driver_->Messages().size(), 1u);
    EXPECT_EQ(driver_->Messages()[0].text, "数据库操作失败!");
    EXPECT_EQ(driver_->Messages()[0].caption, "提示");
    EXPECT_EQ(driver_->Messages()[0].icon(), ui::MB_ICONEXCLAMATION);
    EXPECT_EQ(count("assign", "pid = 1"), int(stored.size()));
    EXPECT_EQ(count("assign", "pid = 1 AND userid = 11"), 1);
    EXPECT_EQ(count("zunro_log"), logs);
}

// Another workstation changes the project's 建设单位: the form shows it after
// 刷新项目 and after its own save, not only after the next click.
TEST_P(FormTest, TheFormShowsAnotherWorkstationsRecordAfterARefreshAndItsSave) {
    startAs();
    select(1);
    auto& f = form();
    const std::string before = f.m_strBuilderUnit;
    exec("UPDATE projects SET builderunit = '他站单位' WHERE id = 1");
    ASSERT_TRUE(theApp.GetMainFrame()->UserCommand(helmapp::ID_PROJECT_REFRESH));
    EXPECT_EQ(f.m_strBuilderUnit, "他站单位");
    EXPECT_EQ(f.FieldText(CHelmView::IDC_BUILDER_UNIT), "他站单位");

    exec("UPDATE projects SET builderunit = '又一单位' WHERE id = 1");
    ASSERT_TRUE(f.m_gridMembers.UserEdit(1, 6, "急"));
    driver_->ClearMessages();
    driver_->Answer(ui::IDOK);
    ASSERT_TRUE(f.m_btnSave.Click());
    EXPECT_EQ(driver_->MessageTexts(), Texts{"保存成功！"});
    EXPECT_EQ(f.FieldText(CHelmView::IDC_BUILDER_UNIT), "又一单位");
    EXPECT_NE(before, "又一单位");
}

TEST_P(FormTest, AMemberWhoseUserWentMeanwhileIsDroppedWithoutAMessage) {
    startAs();
    select(1);
    CHelmView& f = form();
    exec("DELETE FROM users WHERE userid = 12");
    ASSERT_TRUE(f.m_gridMembers.UserEdit(2, 6, "急"));
    driver_->ClearMessages();
    ASSERT_TRUE(f.m_btnSave.Click());
    EXPECT_EQ(driver_->MessageTexts(), Texts{"保存成功！"});
    EXPECT_EQ(assignRows(1), (Texts{"10 1 1 A", "11 4 -1 "}));
    EXPECT_EQ(cell(kMatrix, 1, 2), "");
    EXPECT_EQ(cell(kMatrix, 2, 1), "");
}

TEST_P(FormTest, WithoutTheModifyFunctionTheEditingButtonsAreHidden) {
    addUser(40, "plain", "pw", "王五", {1});
    startAs(40);
    select(1);
    CHelmView& f = form();
    for (ui::Button* b : {&f.m_btnAdd, &f.m_btnDelete, &f.m_btnSave, &f.m_btnCancel})
        EXPECT_FALSE(b->IsWindowVisible());
    // A double click still opens the chooser; nothing can be saved.
    chooseNext({12});
    f.m_gridMembers.UserDoubleClick(1, 3);
    EXPECT_EQ(cell(kMatrix, 1, 3), "李四");
    EXPECT_FALSE(f.m_btnSave.Click());
    EXPECT_FALSE(f.IsSaveButtonActive());

    // The function granted on the project shows them.
    exec("INSERT INTO project_rights (pid, userid, funid) VALUES (1, 40, 73)");
    f.ShowProject();
    EXPECT_TRUE(f.m_btnSave.IsWindowVisible());
}

TEST_P(FormTest, TheStageListTakesItsRoomOnlyWhenThereAreStagesWithoutSpeciality) {
    startAs();
    CHelmView& f = form();
    f.widget()->resize(900, 600);
    select(1);
    auto width = [](ui::Wnd& w) { return w.widget()->width(); };
    auto x = [](ui::Wnd& w) { return w.widget()->x(); };
    const int common = f.widget()->width() - 5 - 5 - 61;  // the group box spans 5 to width - 5
    ASSERT_TRUE(f.m_gridRoles.IsWindowVisible());
    EXPECT_EQ(width(f.m_gridMembers), common - 142);
    EXPECT_EQ(width(f.m_gridRoles), 140);
    EXPECT_EQ(x(f.m_gridRoles), x(f.m_gridMembers) + common - 140);
    EXPECT_EQ(x(f.m_btnAdd), x(f.m_gridMembers) + common + 5);
    EXPECT_EQ(f.m_btnDelete.widget()->y(), f.m_btnAdd.widget()->y() + 22);

    exec("UPDATE wstage SET isspecsmapping = 1 WHERE id = 4");
    f.ShowProject();
    EXPECT_FALSE(f.m_gridRoles.IsWindowVisible());
    EXPECT_EQ(width(f.m_gridMembers), common);
    EXPECT_EQ(f.m_gridMembers.GetColumnCount(), 8);
    // The list member's stage is no longer a list stage: it is not shown.
    EXPECT_TRUE(f.CellUsers(kList, 1, 1).empty());
}

TEST_P(FormTest, TheStatusChangeFlipsTheProjectAloneAndLogsIt) {
    startAs();
    form().m_nQueryKind = 5;
    select(1);
    CHelmView& f = form();
    f.OnProjectStatus();
    EXPECT_EQ(column("SELECT pstatus FROM projects ORDER BY id"), (Texts{"1", "0"}));
    EXPECT_EQ(f.FieldText(CHelmView::IDC_STATUS), "完成");
    EXPECT_EQ(column("SELECT operate FROM zunro_log WHERE type = 1 AND projname = '办公楼'"),
              Texts{"修改项目为完成状态"});
    EXPECT_EQ(theApp.m_nCurProjectId, -1);
    // The rebuilt tree shows it finished.
    int image = -1, selected = -1;
    tree().GetTreeCtrl().GetItemImage(itemOf(1), image, selected);
    EXPECT_EQ(image, 1);

    // Without a current project the status cannot be read.
    f.OnProjectStatus();
    EXPECT_EQ(driver_->MessageTexts(), Texts{"请选择项目名称!"});
    EXPECT_EQ(driver_->Messages()[0].caption, "项目管理");
    // Nor can members be chosen.
    driver_->ClearMessages();
    f.m_gridMembers.UserDoubleClick(1, 1);
    EXPECT_EQ(driver_->MessageTexts(), Texts{"请选择一个工程!"});
    EXPECT_TRUE(driver_->Dialogs().empty());
}

ZT_INSTANTIATE_ENGINES(FormTest);

}  // namespace
}  // namespace ht
