// Adding and changing a project in the running program: the refused fields,
// the title-block step (saved: default rights; cancelled: nothing left), the
// tree and the log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <cfloat>
#include <string>
#include <vector>

#include "admin/catalog_reach.h"
#include "controls/picker_ids.h"
#include "projects/project_dlg.h"
#include "projects/project_form.h"
#include "projects/project_stamp_dlg.h"
#include "shell/form_view.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "testing/widget_fit.h"
#include "tree_fixture.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

namespace ht {
namespace {

using namespace helmapp;
using Dlg = CProjectDlg;

class ProjectDlgTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        if (IsSkipped()) return;
        addProject({100, "总图"});
        addProject({101, "c", 100});
        exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES "
             "(2, '图框B', ' ', 0, 12, 0), (10, '总图', ' ', 1, 12, 100)");
        exec("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (2, 6, 206, '结施')");
        exec("INSERT INTO basetype (id, name) VALUES (3, '桩基')");
        exec("INSERT INTO projecttype (id, name) VALUES (4, '住宅')");
        addUser(40, "wang", "pw", "王工", {});
        exec("UPDATE users SET specialty = 0 WHERE userid = 40");
        // A removed project of the name "A" left its history.
        exec("INSERT INTO zunro_log (id, type, projname, operate, state) VALUES (900, 1, 'A', '创建项目', '成功')");
    }
    // Fills a valid form for a project named name.
    static void fill(ui::Dialog& d, const std::string& name) {
        d.SetDlgItemText(Dlg::IDC_NUMBER, " P-7 ");
        d.SetDlgItemText(Dlg::IDC_NAME, name);
        d.SetDlgItemText(Dlg::IDC_BUILDER, "建设局");
        ASSERT_TRUE(d.Item<ui::ComboBox>(Dlg::IDC_LEADER)->UserSelect("王工"));
        ASSERT_TRUE(d.Item<ui::ComboBox>(Dlg::IDC_BASE)->UserSelect("桩基"));
        ASSERT_TRUE(d.Item<ui::ComboBox>(Dlg::IDC_TYPE)->UserSelect("住宅"));
        d.SetDlgItemText(Dlg::IDC_TOTAL, "3");
        d.SetDlgItemText(Dlg::IDC_OUTSTANDING, "0.3");
    }
    // The title block of the next save: saved (OK) or cancelled.
    void titleBlock(bool save) {
        driver_->QueueDialog("CProjectStampDlg", [this, save](ui::Dialog& s) {
            if (!save) return s.EndDialog(ui::IDCANCEL);  // the close box
            driver_->Answer(ui::IDOK);  // "项目图签保存成功！"
            s.PressButton(ui::IDOK);
        });
    }
    int idOf(const std::string& name) {
        const auto v = column("SELECT id FROM projects WHERE name = ?", {name});
        return v.size() == 1 ? std::stoi(v[0]) : -1;
    }
};

TEST_P(ProjectDlgTest, EveryRefusedFieldShowsItsMessageAndWritesNothing) {
    startAs(1);
    select(100);
    std::string hundred;  // the width of the number's column, in characters
    for (int i = 0; i < 100; ++i) hundred += "号";
    const struct {
        const char* what;
        int control;
        std::string value;  // "" clears a combo's selection
        std::string message;
    } cases[] = {
        {"blank number", Dlg::IDC_NUMBER, "   ", "项目编号不能为空!"},
        {"blank name", Dlg::IDC_NAME, "  ", "项目名称不能为空!"},
        {"no leader", Dlg::IDC_LEADER, "", "工程负责人不能为空!"},
        {"no base type", Dlg::IDC_BASE, "", "基础类型不能为空!"},
        {"a sibling's name in capitals", Dlg::IDC_NAME, " C ", "项目名称已存在,请更换!"},
        // The dialog takes 200 characters of a number; its column holds 100.
        {"a number wider than its column", Dlg::IDC_NUMBER, hundred + "x", "项目编号过长，不能超过100个字符!"},
        {"a name past the dialog's limit", Dlg::IDC_NAME, std::string(201, 'n'), "请输入不超过 200 个字符。"},
    };
    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        for (const auto& c : cases) {
            fill(d, "B");
            if (auto* box = d.Item<ui::ComboBox>(c.control)) box->SetCurSel(-1);
            else d.SetDlgItemText(c.control, c.value);
            driver_->ClearMessages();
            driver_->Answer(ui::IDOK);
            ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE)) << c.what;
            EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{c.message}) << c.what;
        }
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    EXPECT_EQ(count("projects"), 2);
    EXPECT_EQ(count("zunro_log", "operate = '创建项目'"), 1);
}

TEST_P(ProjectDlgTest, AProjectAddedUnderItsParentIsUndoneOrConfirmedByItsTitleBlock) {
    startAs(1);
    select(100);
    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        // Cancelled title block: no row is left, and the earlier history stays.
        fill(d, "A1");
        titleBlock(false);
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_EQ(idOf("A1"), -1);
        EXPECT_EQ(count("project_levels", "name = 'A1'"), 0);
        EXPECT_EQ(count("zunro_log", "projname = 'A1'"), 0);
        // The form is empty for the next project.
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_NAME), "");

        fill(d, "A");
        titleBlock(true);
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    const int id = idOf("A");
    ASSERT_GT(id, 0);
    EXPECT_EQ(row("SELECT prjnumber, manager, organizer, basetype, type, pstatus FROM projects WHERE id = ?", 6, {id}),
              (std::vector<std::string>{"P-7", "1", "40", "3", "4", "0"}));
    EXPECT_EQ(count("project_levels", "ccode = ? AND pcode = 100 AND name = 'A'", {id}), 1);
    EXPECT_EQ(count("zunro_log", "projname = 'A' AND operate = '创建项目' AND state = '成功'"), 2);
    EXPECT_EQ(column("SELECT funid FROM project_rights WHERE pid = ? AND userid = 1 ORDER BY funid", {id}),
              (std::vector<std::string>{"72", "73", "74", "78", "84", "180"}));
    // Outstanding 0.3 (ten thousand yuan) is stored exactly in yuan.
    EXPECT_EQ(count("projects", "id = ? AND nocharge = 3000 AND charge IS NULL", {id}), 1);
    auto& t = tree().GetTreeCtrl();
    ui::HTREEITEM child = t.GetChildItem(itemOf(100));
    std::vector<std::string> children;
    std::vector<int> ids;
    for (; child; child = t.GetNextSiblingItem(child)) {
        children.push_back(t.GetItemText(child));
        ids.push_back(static_cast<int>(t.GetItemData(child)));
    }
    // The undone A1 left no item; its id went to A, which stands once.
    EXPECT_EQ(children, (std::vector<std::string>{"c", "A"}));
    EXPECT_EQ(ids, (std::vector<int>{101, id}));
}

// Without a library title block the new project's title block cannot be
// made: the project goes again and the user is told that nothing was stored,
// with the tree already without it; the form keeps what was typed, and once
// a template is there the same save stores it.
TEST_P(ProjectDlgTest, AProjectWhoseTitleBlockCannotBeMadeIsSaidNotStoredAndKeepsTheForm) {
    exec("DELETE FROM stemplates WHERE tag = 0");
    const int logRows = count("zunro_log");
    startAs(1);
    select(100);
    auto children = [this] {
        auto& t = tree().GetTreeCtrl();
        std::vector<std::string> names;
        for (ui::HTREEITEM h = t.GetChildItem(itemOf(100)); h; h = t.GetNextSiblingItem(h))
            names.push_back(t.GetItemText(h));
        return names;
    };
    std::vector<std::string> shownWhileTold;
    driver_->OnMessage([&](const ui::MessageRecord& m) {
        if (m.text == helm::kProjectNotStored) shownWhileTold = children();
    });
    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        fill(d, "F");
        driver_->ClearMessages();
        driver_->Answers({ui::IDOK, ui::IDOK});
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_EQ(driver_->MessageTexts(),
                  (std::vector<std::string>{"请先用CStamp建立一个图签，才能建立项目图签!", helm::kProjectNotStored}));
        EXPECT_EQ(idOf("F"), -1);
        EXPECT_EQ(count("project_levels", "name = 'F'"), 0);
        EXPECT_EQ(count("zunro_log"), logRows);
        const std::pair<int, std::string> kept[] = {{Dlg::IDC_NAME, "F"},      {Dlg::IDC_NUMBER, "P-7"},
                                                    {Dlg::IDC_BUILDER, "建设局"}, {Dlg::IDC_LEADER, "王工"},
                                                    {Dlg::IDC_BASE, "桩基"},    {Dlg::IDC_TOTAL, "3"}};
        for (const auto& [control, text] : kept) EXPECT_EQ(d.GetDlgItemText(control), text) << control;

        exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (2, '图框B', ' ', 0, 12, 0)");
        titleBlock(true);
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    driver_->OnMessage(nullptr);
    EXPECT_EQ(shownWhileTold, std::vector<std::string>{"c"});
    const int id = idOf("F");
    ASSERT_GT(id, 0);
    EXPECT_EQ(row("SELECT prjnumber, builderunit, organizer, basetype FROM projects WHERE id = ?", 4, {id}),
              (std::vector<std::string>{"P-7", "建设局", "40", "3"}));
    EXPECT_EQ(count("zunro_log", "projname = 'F' AND operate = '创建项目'"), 1);
    EXPECT_EQ(children(), (std::vector<std::string>{"c", "F"}));
}

// The title block closed, the catalog refuses to take the new project away
// again: the failure is told, and the project, still stored, stays in the tree.
TEST_P(ProjectDlgTest, ANewProjectThatCannotBeUndoneIsToldAndStaysInTheTree) {
    startAs(1);
    select(100);
    catalog().refuse("zt_keep_project", "DELETE", "projects");
    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        fill(d, "G");
        titleBlock(false);
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"数据库操作失败!"});
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    catalog().dropTrigger("zt_keep_project", "projects");
    const int id = idOf("G");
    ASSERT_GT(id, 0);
    EXPECT_EQ(count("project_levels", "ccode = ? AND pcode = 100", {id}), 1);
    auto& t = tree().GetTreeCtrl();
    ui::HTREEITEM item = t.FindItemByData(id, itemOf(100));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(t.GetItemText(item), "G");
}

// A new project stands in the tree with the picture of a project in
// progress, and its level row carries its depth: 0 at the top, 1 under a top
// project, 2 below that.
TEST_P(ProjectDlgTest, ANewProjectShowsItsPictureAndStoresItsLevel) {
    const struct {
        int parent;
        const char* name;
        int flag;
    } cases[] = {{0, "顶层", 0}, {100, "单体", 1}, {101, "子项", 2}};
    startAs(1);
    for (const auto& c : cases) {
        // The root item "项目根目录" carries 0 and makes no project current.
        ASSERT_NE(itemOf(c.parent), nullptr);
        tree().GetTreeCtrl().UserClick(itemOf(c.parent));
        withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
            fill(d, c.name);
            titleBlock(true);
            ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
            EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
        });
        const int id = idOf(c.name);
        ASSERT_GT(id, 0) << c.name;
        EXPECT_EQ(count("project_levels", "ccode = ? AND pcode = ? AND flag = ?", {id, c.parent, c.flag}), 1) << c.name;
        auto& t = tree().GetTreeCtrl();
        ui::HTREEITEM item = t.FindItemByData(id, t.GetRootItem());
        ASSERT_NE(item, nullptr) << c.name;
        int image = -1, selected = -1;
        ASSERT_TRUE(t.GetItemImage(item, image, selected));
        EXPECT_EQ(image, 0) << c.name;
    }
}

// A project added two levels down: its title block names the whole work
// (工程名称) after the top project, not the parent, and its sub-item (子项名称)
// after itself; the leader stays out of both.
TEST_P(ProjectDlgTest, TheTitleBlockOfADeepProjectNamesTheTopProjectAndItself) {
    startAs(1);
    select(101);
    std::vector<std::string> shown;
    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        fill(d, "D");
        driver_->QueueDialog("CProjectStampDlg", [&](ui::Dialog& s) {
            auto& g = *s.Item<ui::GridCtrl>(CProjectStampDlg::IDC_GRID);
            for (int aid : {1, 3, 14})
                for (int r = 1; r < g.GetRowCount(); ++r)
                    if (g.GetItemData(r, 0) == aid) shown.push_back(g.GetItemText(r, 1));
            driver_->Answer(ui::IDOK);
            s.PressButton(ui::IDOK);
        });
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"D", "D", "总图"}));
    const int id = idOf("D");
    ASSERT_GT(id, 0);
    EXPECT_EQ(column("SELECT s.dvalue FROM stattribute s JOIN stemplates t ON t.sid = s.sid "
                     "WHERE t.pid = ? AND s.aid IN (3, 14) ORDER BY s.aid",
                     {id}),
              (std::vector<std::string>{"D", "总图"}));
}

// The new project's title block is refused because another workstation made
// the project a set meanwhile: the dialog shows that set and may be left by
// each of its ways out; the project stays with the other workstation's set,
// and the program goes on.
TEST_P(ProjectDlgTest, ATitleBlockRefusedAsMadeElsewhereShowsThatSetAndCanBeLeft) {
    startAs(1);
    select(100);
    const struct {
        const char* how;
        std::function<void(ui::Dialog&)> leave;
    } cases[] = {
        {"关闭", [](ui::Dialog& s) { EXPECT_TRUE(s.PressButton(ui::IDCANCEL)); }},
        {"the close box", [](ui::Dialog& s) { s.PressClose(); }},
        {"Escape", [](ui::Dialog& s) { s.PressEscape(); }},
    };
    int sid = 50;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string name = std::string("E") + std::to_string(sid);
        bool left = false;
        std::string shown;
        withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
            fill(d, name);
            driver_->QueueDialog("CProjectStampDlg", [&](ui::Dialog& s) {
                const int id = idOf(name);
                exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (?, ?, ' ', 1, 12, ?)",
                     {sid, name, id});
                exec("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (?, 6, 206, '别处')", {sid});
                driver_->ClearMessages();
                driver_->Answer(ui::IDOK);
                ASSERT_TRUE(s.PressButton(ui::IDOK));
                EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{helm::kRecordChanged});
                ASSERT_FALSE(s.isEnded());
                auto& g = *s.Item<ui::GridCtrl>(CProjectStampDlg::IDC_GRID);
                for (int r = 1; r < g.GetRowCount(); ++r)
                    if (g.GetItemData(r, 0) == 6) shown = g.GetItemText(r, 1);
                driver_->Answer(ui::IDOK);  // the project is kept
                c.leave(s);
                left = s.isEnded();
                if (!left) s.EndDialog(ui::IDCANCEL);
            });
            ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
            EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
        });
        EXPECT_TRUE(left);
        EXPECT_EQ(shown, "别处");
        EXPECT_EQ(driver_->MessageTexts(),
                  (std::vector<std::string>{helm::kRecordChanged, helm::kProjectKeptText}));
        const int id = idOf(name);
        ASSERT_GT(id, 0);
        EXPECT_EQ(column("SELECT s.dvalue FROM stattribute s JOIN stemplates t ON t.sid = s.sid WHERE t.pid = ?", {id}),
                  std::vector<std::string>{"别处"});
        EXPECT_EQ(column("SELECT sid FROM stemplates WHERE pid = ?", {id}), std::vector<std::string>{std::to_string(sid)});
        EXPECT_GT(count("project_rights", "pid = " + std::to_string(id)), 0);
        // The program answers its next command.
        EXPECT_TRUE(theApp.GetMainFrame()->UserCommand(ID_PROJECT_REFRESH));
        EXPECT_NE(itemOf(id), nullptr);
        ++sid;
    }
}

// 更新图签 of the shown project that had no set: made again on request, the
// set's frame shows in the project form at once.
TEST_P(ProjectDlgTest, ASetStoredHereShowsItsFrameInTheFormAtOnce) {
    startAs(1);
    select(101);
    EXPECT_EQ(form().FieldText(CHelmView::IDC_SYSTEM_FRAME), "");
    withDialog(ID_PROJECT_MODIFY, "CProjectDlg", [&](ui::Dialog& d) {
        driver_->QueueDialog("CProjectStampDlg", [&](ui::Dialog& s) {
            driver_->Answer(ui::IDYES);  // make the missing set again
            ASSERT_TRUE(s.PressButton(ui::IDOK));
            auto& t = *s.Item<ui::TreeCtrl>(CProjectStampDlg::IDC_TREE);
            for (ui::HTREEITEM h = t.GetRootItem(); h; h = t.GetNextItemInOrder(h))
                if (t.GetItemText(h) == "图框B") t.UserClick(h);
            driver_->Answer(ui::IDOK);  // "项目图签保存成功！"
            ASSERT_TRUE(s.PressButton(ui::IDOK));
            EXPECT_TRUE(s.isEnded());
        });
        ASSERT_TRUE(d.PressButton(Dlg::IDC_TITLE_BLOCK));
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    EXPECT_EQ(column("SELECT sfid FROM stemplates WHERE pid = 101"), std::vector<std::string>{"12"});
    EXPECT_EQ(form().FieldText(CHelmView::IDC_SYSTEM_FRAME), "图框B");
}

TEST_P(ProjectDlgTest, AModifiedProjectKeepsItsNameFreeOfItselfAndRenamesItsLevel) {
    exec("UPDATE projects SET prjnumber = 'P-1', organizer = 40, basetype = 3, manager = 1, "
         "charge = 5000 WHERE id = 101");
    // Its title-block set: the project name (attribute 1) and a drawing type.
    exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (30, 'c', ' ', 1, 12, 101)");
    exec("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (30, 1, 201, 'c'), (30, 6, 206, '建施'), "
         "(2, 1, 201, 'c')");
    startAs(1);
    select(101);
    withDialog(ID_PROJECT_MODIFY, "CProjectDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_NAME), "c");
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_RECEIVED), "0.5");
        // Its own name is no rival; a changed name opens the title block.
        d.SetDlgItemText(Dlg::IDC_NAME, "d");
        bool stamped = false;
        driver_->QueueDialog("CProjectStampDlg", [&](ui::Dialog& s) {
            stamped = true;
            if (!s.isEnded()) s.EndDialog(ui::IDCANCEL);
        });
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_TRUE(stamped);
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    EXPECT_EQ(count("project_levels", "ccode = 101 AND name = 'd'"), 1);
    // The set takes the new name, though its dialog was closed; another template's value stays.
    EXPECT_EQ(column("SELECT sname FROM stemplates WHERE sid = 30"), std::vector<std::string>{"d"});
    EXPECT_EQ(column("SELECT dvalue FROM stattribute WHERE sid = 30 ORDER BY aid"), (std::vector<std::string>{"d", "建施"}));
    EXPECT_EQ(column("SELECT dvalue FROM stattribute WHERE sid = 2 AND aid = 1"), std::vector<std::string>{"c"});
    EXPECT_EQ(count("projects", "id = 101 AND name = 'd' AND charge = 5000 AND manager = 1"), 1);
    EXPECT_EQ(count("zunro_log", "projname = 'd' AND operate = '修改项目' AND state = '成功'"), 1);
}

// A project without an engineering type or structure shows both unset, and
// a save that changed only the levels keeps them unset.
TEST_P(ProjectDlgTest, AnUnsetTypeShowsUnsetAndStaysUnsetWhenOnlyTheLevelsChange) {
    exec("INSERT INTO projecttype (id, name) VALUES (5, '办公')");
    exec("INSERT INTO structtype (id, name) VALUES (2, '框架'), (3, '砖混')");
    exec("UPDATE projects SET prjnumber = 'P-1', builderunit = '建设局', organizer = 40, basetype = 3, type = 0, structtype = 0, "
         "uplevels = 3 WHERE id = 101");
    startAs(1);
    select(101);
    withDialog(ID_PROJECT_MODIFY, "CProjectDlg", [&](ui::Dialog& d) {
        for (int id : {Dlg::IDC_TYPE, Dlg::IDC_STRUCT}) {
            EXPECT_EQ(d.Item<ui::ComboBox>(id)->GetCurSel(), ui::CB_ERR) << id;
            EXPECT_EQ(d.Item<ui::ComboBox>(id)->GetWindowText(), "") << id;
        }
        EXPECT_EQ(d.Item<ui::ComboBox>(Dlg::IDC_BASE)->GetWindowText(), "桩基");
        d.SetDlgItemText(Dlg::IDC_UP_LEVELS, "12");
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"操作成功！"});
        EXPECT_EQ(d.Item<ui::ComboBox>(Dlg::IDC_TYPE)->GetWindowText(), "") << "after the save too";
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    EXPECT_EQ(count("projects", "id = 101 AND uplevels = 12 AND type = 0 AND structtype = 0 AND basetype = 3"), 1);
}

// A project whose optional columns were never set shows them unset, and a
// save that changed only the builder unit leaves every one of them unset.
TEST_P(ProjectDlgTest, AnUnsetColumnStaysUnsetWhenOnlyTheBuilderUnitChanges) {
    exec("INSERT INTO structtype (id, name) VALUES (2, '框架')");
    exec("UPDATE projects SET prjnumber = 'P-1', builderunit = '建设局', organizer = 40, type = NULL WHERE id = 101");
    startAs(1);
    select(101);
    withDialog(ID_PROJECT_MODIFY, "CProjectDlg", [&](ui::Dialog& d) {
        for (int id : {Dlg::IDC_TYPE, Dlg::IDC_BASE, Dlg::IDC_STRUCT})
            EXPECT_EQ(d.Item<ui::ComboBox>(id)->GetCurSel(), ui::CB_ERR) << id;
        for (int id : {Dlg::IDC_TOTAL, Dlg::IDC_RECEIVED, Dlg::IDC_OUTSTANDING, Dlg::IDC_LEVELS, Dlg::IDC_UP_LEVELS,
                       Dlg::IDC_DOWN_LEVELS, Dlg::IDC_FLOOR, Dlg::IDC_UP_FLOOR, Dlg::IDC_DOWN_FLOOR, Dlg::IDC_AREA,
                       Dlg::IDC_UP_AREA, Dlg::IDC_DOWN_AREA})
            EXPECT_EQ(d.GetDlgItemText(id), "") << id;
        d.SetDlgItemText(Dlg::IDC_BUILDER, "规划局");
        bool stamped = false;
        driver_->QueueDialog("CProjectStampDlg", [&](ui::Dialog& s) {
            stamped = true;
            if (!s.isEnded()) s.EndDialog(ui::IDCANCEL);
        });
        driver_->ClearMessages();
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_TRUE(stamped);
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{});
        EXPECT_EQ(d.Item<ui::ComboBox>(Dlg::IDC_BASE)->GetCurSel(), ui::CB_ERR) << "after the save too";
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    EXPECT_EQ(count("projects", "id = 101 AND builderunit = '规划局' AND prjnumber = 'P-1' AND organizer = 40"), 1);
    for (const char* unset : {"type", "basetype", "structtype", "charge", "nocharge", "uplevels", "downlevels", "upfloor",
                              "downfloor", "uparea", "downarea", "marks"})
        EXPECT_EQ(count("projects", std::string("id = 101 AND ") + unset + " IS NULL"), 1) << unset;
}

// A new project typed with only its number, name, leader and base type
// stores every optional column unset, and so does the next one of the same
// dialog after a project with fees and sizes.
TEST_P(ProjectDlgTest, ANewProjectLeftUnsetStoresItsOptionalColumnsUnset) {
    const struct {
        const char* name;
        const char* total;      // the total fee typed, "" none
        const char* upLevels;   // "" none
    } cases[] = {{"E1", "", ""}, {"E2", "3", "7"}, {"E3", "", ""}};
    const int boxes[] = {Dlg::IDC_TOTAL,     Dlg::IDC_RECEIVED,    Dlg::IDC_OUTSTANDING, Dlg::IDC_LEVELS,
                         Dlg::IDC_UP_LEVELS, Dlg::IDC_DOWN_LEVELS, Dlg::IDC_FLOOR,       Dlg::IDC_UP_FLOOR,
                         Dlg::IDC_DOWN_FLOOR, Dlg::IDC_AREA,       Dlg::IDC_UP_AREA,     Dlg::IDC_DOWN_AREA};
    startAs(1);
    select(100);
    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        for (const auto& c : cases) {
            for (int id : boxes) EXPECT_EQ(d.GetDlgItemText(id), "") << c.name << " " << id;
            for (int id : {Dlg::IDC_TYPE, Dlg::IDC_STRUCT})
                EXPECT_EQ(d.Item<ui::ComboBox>(id)->GetCurSel(), ui::CB_ERR) << c.name << " " << id;
            d.SetDlgItemText(Dlg::IDC_NUMBER, "P-8");
            d.SetDlgItemText(Dlg::IDC_NAME, c.name);
            ASSERT_TRUE(d.Item<ui::ComboBox>(Dlg::IDC_LEADER)->UserSelect("王工"));
            ASSERT_TRUE(d.Item<ui::ComboBox>(Dlg::IDC_BASE)->UserSelect("桩基"));
            for (const auto& [id, text] : {std::pair{Dlg::IDC_TOTAL, c.total}, std::pair{Dlg::IDC_UP_LEVELS, c.upLevels}}) {
                if (!*text) continue;
                d.SetDlgItemText(id, text);
                emit qobject_cast<QLineEdit*>(d.GetDlgItem(id)->widget())->editingFinished();
            }
            titleBlock(true);
            ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE)) << c.name;
        }
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    EXPECT_EQ(count("projects", "name = 'E2' AND uplevels = 7 AND nocharge = 30000"), 1);
    for (const char* name : {"E1", "E3"}) {
        const int id = idOf(name);
        ASSERT_GT(id, 0) << name;
        EXPECT_EQ(count("projects", "id = ? AND prjnumber = 'P-8' AND organizer = 40 AND basetype = 3", {id}), 1) << name;
        for (const char* unset : {"type", "structtype", "charge", "nocharge", "uplevels", "downlevels", "upfloor",
                                  "downfloor", "uparea", "downarea"})
            EXPECT_EQ(count("projects", std::string("id = ? AND ") + unset + " IS NULL", {id}), 1) << name << " " << unset;
    }
}

// The document flags: a save rewrites only the flag the user ticked, keeps
// the bytes of a text nobody touched (one that holds no flags included), and
// passes; a flag set on such a text gives the flags the boxes show.
TEST_P(ProjectDlgTest, ADocumentFlagRewritesOnlyWhatTheUserTicked) {
    const struct {
        const char* stored;  // nullptr: unset
        int ticked;          // the flag clicked, -1 none
        const char* expected;  // nullptr: unset
    } cases[] = {
        {nullptr, -1, nullptr},
        {nullptr, 2, "0010000"},
        {"1010", 1, "1110000"},
        {"0000000extra", 6, "0000001extra"},
        {"合同已签订", -1, "合同已签订"},
        {"合同已签订", 0, "1000000"},
    };
    startAs(1);
    select(101);
    for (const auto& c : cases) {
        const std::string label = std::string(c.stored ? c.stored : "unset") + " / " + std::to_string(c.ticked);
        exec("UPDATE projects SET prjnumber = 'P-1', builderunit = 'b', organizer = 40, basetype = 3, uplevels = 1, marks = ? "
             "WHERE id = 101",
             {c.stored ? adodb::Variant(std::string(c.stored)) : adodb::Variant()});
        withDialog(ID_PROJECT_MODIFY, "CProjectDlg", [&](ui::Dialog& d) {
            if (c.ticked >= 0) {
                EXPECT_TRUE(d.Item<ui::Button>(Dlg::IDC_FLAG_FIRST + c.ticked)->Click()) << label;
            }
            d.SetDlgItemText(Dlg::IDC_UP_LEVELS, "2");
            driver_->ClearMessages();
            driver_->Answer(ui::IDOK);
            ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE)) << label;
            EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"操作成功！"}) << label;
            EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
        });
        EXPECT_EQ(count("projects", "id = 101 AND uplevels = 2"), 1) << label;
        if (c.expected) {
            EXPECT_EQ(column("SELECT marks FROM projects WHERE id = 101"), std::vector<std::string>{c.expected}) << label;
        } else {
            EXPECT_EQ(count("projects", "id = 101 AND marks IS NULL"), 1) << label;
        }
    }
}

// A height or area is shown with the digits its single-precision field
// holds: 9.9, not the 9.89999961853027 of its double.
TEST_P(ProjectDlgTest, AModifiedProjectShowsItsSizesAsTyped) {
    exec("UPDATE projects SET prjnumber = 'P-1', organizer = 40, basetype = 3, upfloor = 9.9, downfloor = 0.1, "
         "uparea = 1234.5, downarea = 0 WHERE id = 101");
    startAs(1);
    select(101);
    withDialog(ID_PROJECT_MODIFY, "CProjectDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_UP_FLOOR), "9.9");
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_DOWN_FLOOR), "0.1");
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_FLOOR), "10");
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_UP_AREA), "1234.5");
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_AREA), "1234.5");
        d.PressButton(Dlg::IDC_CLOSE);
    });
}

// A fee beyond what the money column holds is refused on a change as on a
// new project: the stored row stays as it was.
TEST_P(ProjectDlgTest, AModifiedFeeBeyondTheMoneyColumnChangesNothing) {
    exec("UPDATE projects SET prjnumber = 'P-1', organizer = 40, basetype = 3, charge = 5000 "
         "WHERE id = 101");
    startAs(1);
    select(101);
    withDialog(ID_PROJECT_MODIFY, "CProjectDlg", [&](ui::Dialog& d) {
        d.SetDlgItemText(Dlg::IDC_RECEIVED, "100000000000000");
        d.PressButton(Dlg::IDC_SAVE);
        d.PressButton(Dlg::IDC_CLOSE);
    });
    EXPECT_EQ(count("projects", "id = 101 AND charge = 5000"), 1);
    EXPECT_EQ(count("zunro_log", "operate = '修改项目' AND state = '失败'"), 1);
}

// Leaving a fee or size edit: a refused entry shows its message and the
// previous value comes back; an accepted one forms the total.
TEST_P(ProjectDlgTest, LeavingAFeeOrSizeEditChecksItAndFormsTheTotal) {
    startAs(1);
    select(100);
    const struct {
        int edit;
        std::string typed;
        const char* message;  // "" none
        const char* kept;     // the edit's text afterwards
        int total;            // the edit whose text is checked next
        const char* totalText;
    } steps[] = {
        {Dlg::IDC_TOTAL, "12.50", "", "12.50", Dlg::IDC_OUTSTANDING, "12.5"},
        {Dlg::IDC_TOTAL, "1a", "只能输入是数字!", "12.500000", Dlg::IDC_OUTSTANDING, "12.5"},
        {Dlg::IDC_TOTAL, "1.2.3", "只能输入是数字!", "12.500000", Dlg::IDC_OUTSTANDING, "12.5"},
        {Dlg::IDC_TOTAL, std::string(400, '9'), "只能输入是数字!", "12.500000", Dlg::IDC_OUTSTANDING, "12.5"},
        {Dlg::IDC_UP_LEVELS, "3", "", "3", Dlg::IDC_LEVELS, "3"},
        {Dlg::IDC_DOWN_LEVELS, "2", "", "2", Dlg::IDC_LEVELS, "5"},
        {Dlg::IDC_UP_LEVELS, "-1", "上层数不能小于0!", "3", Dlg::IDC_LEVELS, "5"},
        {Dlg::IDC_UP_LEVELS, "600000000", "", "536870912", Dlg::IDC_LEVELS, "536870914"},
        {Dlg::IDC_UP_LEVELS, "0x10", "请输入一个整数。", "536870912", Dlg::IDC_LEVELS, "536870914"},
        {Dlg::IDC_UP_LEVELS, "2.5", "请输入一个整数。", "536870912", Dlg::IDC_LEVELS, "536870914"},
        {Dlg::IDC_UP_AREA, "100.5", "", "100.5", Dlg::IDC_AREA, "100.5"},
        // Forms the C reader takes: none of them a size, each refused as it is left.
        {Dlg::IDC_UP_AREA, "inf", "请输入一个数字。", "100.5", Dlg::IDC_AREA, "100.5"},
        {Dlg::IDC_UP_AREA, "1e400", "请输入一个数字。", "100.5", Dlg::IDC_AREA, "100.5"},
        {Dlg::IDC_UP_AREA, "nan", "请输入一个数字。", "100.5", Dlg::IDC_AREA, "100.5"},
        {Dlg::IDC_UP_AREA, "0x10", "请输入一个数字。", "100.5", Dlg::IDC_AREA, "100.5"},
        {Dlg::IDC_UP_AREA, "2e1", "请输入一个数字。", "100.5", Dlg::IDC_AREA, "100.5"},
        {Dlg::IDC_UP_FLOOR, "1" + std::string(39, '0'), "请输入一个数字。", "", Dlg::IDC_FLOOR, ""},
        {Dlg::IDC_DOWN_AREA, "-1", "下面积不能小于0!", "", Dlg::IDC_AREA, "100.5"},
        {Dlg::IDC_DOWN_FLOOR, "-2", "下楼高不能小于0!", "", Dlg::IDC_FLOOR, ""},
    };
    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        for (const auto& s : steps) {
            driver_->ClearMessages();
            if (*s.message) driver_->Answer(ui::IDOK);
            d.SetDlgItemText(s.edit, s.typed);
            auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(s.edit)->widget());
            ASSERT_NE(edit, nullptr);
            emit edit->editingFinished();
            const std::vector<std::string> shown =
                *s.message ? std::vector<std::string>{s.message} : std::vector<std::string>{};
            EXPECT_EQ(driver_->MessageTexts(), shown) << s.typed;
            EXPECT_EQ(d.GetDlgItemText(s.edit), s.kept) << s.typed;
            EXPECT_EQ(d.GetDlgItemText(s.total), s.totalText) << s.typed;
        }
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
}

// A size typed and saved without leaving its edit: only a plain number its
// single-precision field holds is stored, anything else stores no project.
TEST_P(ProjectDlgTest, ASavedSizeIsAPlainNumberItsFieldHolds) {
    startAs(1);
    select(100);
    const std::string floatRange = "请输入一个介于 " + QString::number(-FLT_MAX, 'g', 15).toStdString() + " 和 " +
                                   QString::number(FLT_MAX, 'g', 15).toStdString() + " 之间的数。";
    const struct {
        std::string typed;
        std::string message;  // "" saved, its title block too
    } cases[] = {
        {"inf", "请输入一个数字。"},
        {"1e400", "请输入一个数字。"},
        {"nan", "请输入一个数字。"},
        {"0x10", "请输入一个数字。"},
        {"2e1", "请输入一个数字。"},
        {"1" + std::string(39, '0'), floatRange},
        {" 12.5 ", ""},
    };
    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        for (const auto& c : cases) {
            fill(d, "A");
            d.SetDlgItemText(Dlg::IDC_UP_AREA, c.typed);
            driver_->ClearMessages();
            if (c.message.empty()) titleBlock(true);
            else driver_->Answer(ui::IDOK);
            ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE)) << c.typed;
            const auto shown = std::vector<std::string>{c.message.empty() ? "项目图签保存成功！" : c.message};
            EXPECT_EQ(driver_->MessageTexts(), shown) << c.typed;
            EXPECT_EQ(count("projects", "name = 'A'"), c.message.empty() ? 1 : 0) << c.typed;
        }
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    const auto stored = column("SELECT uparea FROM projects WHERE name = 'A'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(std::stod(stored[0]), 12.5);
}

// "载入项目资料" copies a chosen child's texts and names, not its fees or sizes.
TEST_P(ProjectDlgTest, LoadingFromAnotherProjectCopiesItsTextsButNotItsFees) {
    exec("UPDATE projects SET prjnumber = 'P-1', builderunit = '甲方', organizer = 40, basetype = 3, "
         "type = 4, charge = 5000, uplevels = 9 WHERE id = 101");
    startAs(1);
    select(100);
    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        d.SetDlgItemText(Dlg::IDC_TOTAL, "7");
        driver_->QueueDialog("CSelectProjectDlg", [&](ui::Dialog& pick) {
            auto& list = *pick.Item<ui::ListCtrl>(seldlg::IDC_PROJECT_LIST);
            ASSERT_EQ(list.GetItemCount(), 2);
            EXPECT_EQ(list.GetItemText(1, 0), "c");
            list.SetItemSelected(1, true);
            pick.PressButton(ui::IDOK);
        });
        ASSERT_TRUE(d.PressButton(Dlg::IDC_LOAD));
        const std::pair<int, const char*> shown[] = {
            {Dlg::IDC_NUMBER, "P-1"}, {Dlg::IDC_NAME, "c"},     {Dlg::IDC_BUILDER, "甲方"},
            {Dlg::IDC_LEADER, "王工"}, {Dlg::IDC_BASE, "桩基"}, {Dlg::IDC_TYPE, "住宅"},
            {Dlg::IDC_TOTAL, "7"},    {Dlg::IDC_RECEIVED, ""},  {Dlg::IDC_UP_LEVELS, ""},
        };
        for (const auto& [id, text] : shown) EXPECT_EQ(d.GetDlgItemText(id), text) << id;
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
}

// With distributed storage the server list preselects the selected project's
// server by its dbconfig id (ids need not run 1, 2, 3), and the choice is stored.
TEST_P(ProjectDlgTest, TheStorageServerFollowsTheSelectedProjectsServerById) {
    exec("DELETE FROM setupdesk WHERE zusys_name = 'dbLink'");
    exec("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('dbLink', '1')");
    exec("INSERT INTO dbconfig (id, serverip, servername, remark) VALUES "
         "(5, '10.0.0.5', 'five', ''), (9, '10.0.0.9', 'nine', '')");
    exec("UPDATE projects SET db_status = 1, db_sn = '10.0.0.9' WHERE id = 100");
    startAs(1);
    select(100);
    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        auto& servers = *d.Item<ui::ComboBox>(Dlg::IDC_SERVER);
        ASSERT_TRUE(servers.IsWindowVisible());
        ASSERT_EQ(servers.GetCount(), 3);
        ASSERT_GE(servers.GetCurSel(), 0);
        EXPECT_EQ(servers.GetItemData(servers.GetCurSel()), 9);
        fill(d, "A");
        titleBlock(true);
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        fill(d, "B");
        ASSERT_TRUE(servers.UserSelect("主服务器"));
        titleBlock(true);
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    EXPECT_EQ(row("SELECT db_status, db_sn FROM projects WHERE name = 'A'", 2),
              (std::vector<std::string>{"1", "10.0.0.9"}));
    EXPECT_EQ(count("projects", "name = 'B' AND db_status = 0"), 1);
}

// A server's name as administrators give it shows whole: in the add
// dialog's server list and in the form's record, where it keeps clear of the
// field after it.
TEST_P(ProjectDlgTest, TheStorageServerNamesShowWholeInTheDialogAndTheForm) {
    exec("DELETE FROM setupdesk WHERE zusys_name = 'dbLink'");
    exec("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('dbLink', '1')");
    exec("INSERT INTO dbconfig (id, serverip, servername, remark) VALUES "
         "(5, '192.168.100.250', '设计院二号存储服务器', ''), (9, '10.0.0.9', 'nine', '')");
    exec("UPDATE projects SET db_status = 1, db_sn = '192.168.100.250' WHERE id = 100");
    startAs(1);
    showMainWindow();
    select(100);
    QApplication::processEvents();
    CHelmView& f = form();
    EXPECT_EQ(f.FieldText(CHelmView::IDC_SERVER), "192.168.100.250(设计院二号存储服务器)");
    EXPECT_EQ(f.FieldText(CHelmView::IDC_SYSTEM_FRAME), "图框B");
    QLabel* server = nullptr;
    for (QLabel* label : f.widget()->findChildren<QLabel*>())
        if (label->text() == QString::fromUtf8(f.FieldText(CHelmView::IDC_SERVER).c_str())) server = label;
    ASSERT_TRUE(server);
    EXPECT_GE(server->width(), server->sizeHint().width());
    // Every label of the record stays clear of the server's text.
    for (QLabel* label : f.widget()->findChildren<QLabel*>()) {
        if (label == server || !label->isVisible() || label->text().isEmpty()) continue;
        EXPECT_FALSE(label->geometry().intersects(server->geometry()))
            << label->text().toStdString() << " lies under the server's text";
    }
    for (QGroupBox* group : f.widget()->findChildren<QGroupBox*>())
        if (group->title() == QString::fromUtf8("项目资料")) {
            EXPECT_TRUE(group->geometry().contains(server->geometry())) << "the server's text leaves its group";
        }

    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        QApplication::processEvents();
        auto* box = qobject_cast<QComboBox*>(d.GetDlgItem(Dlg::IDC_SERVER)->widget());
        ASSERT_TRUE(box && box->isVisible());
        ASSERT_EQ(box->count(), 3);
        EXPECT_EQ(zt::ComboShortfall(*box), 0) << box->width() << " px";
        auto* label = qobject_cast<QLabel*>(d.GetDlgItem(Dlg::IDC_SERVER_LABEL)->widget());
        ASSERT_TRUE(label && label->isVisible());
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_FALSE(label->geometry().intersects(box->geometry()));
        // The server chosen is the one the new project keeps its drawings on.
        fill(d, "A");
        ASSERT_TRUE(d.Item<ui::ComboBox>(Dlg::IDC_SERVER)->UserSelect("192.168.100.250(设计院二号存储服务器)"));
        titleBlock(true);
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    EXPECT_EQ(row("SELECT db_status, db_sn FROM projects WHERE name = 'A'", 2),
              (std::vector<std::string>{"1", "192.168.100.250"}));
}

// Fees go to addNewPrj as whole fen: through single precision 1234.57 and
// 12345.67 (ten thousand yuan) would come out a few yuan short.
TEST_P(ProjectDlgTest, AFeeThatSinglePrecisionWouldRoundIsStoredToTheFen) {
    startAs(1);
    select(100);
    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        fill(d, "A");
        d.SetDlgItemText(Dlg::IDC_TOTAL, "13580.24");
        d.SetDlgItemText(Dlg::IDC_RECEIVED, "1234.57");
        d.SetDlgItemText(Dlg::IDC_OUTSTANDING, "12345.67");
        titleBlock(true);
        ASSERT_TRUE(d.PressButton(Dlg::IDC_SAVE));
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
    EXPECT_EQ(count("projects", "name = 'A' AND charge = 12345700 AND nocharge = 123456700"), 1);
}

// The icon follows the installation's kind; the lists are sorted, and the
// department list is filled but stays hidden.
TEST_P(ProjectDlgTest, TheIconFollowsTheInstallationAndTheListsAreSorted) {
    exec("INSERT INTO projecttype (id, name) VALUES (5, 'zeta'), (6, 'alpha')");
    exec("INSERT INTO department (id, name, pid) VALUES (901, 'south', 0), (902, 'north', 0)");
    startAs(1);
    const struct {
        const char* audit;  // nullptr: no setting
        int icon;
    } cases[] = {{"1", 127}, {"0", 216}, {nullptr, 216}};
    for (const auto& c : cases) {
        if (c.audit) setSetting("AuditCenter", c.audit);
        else removeSetting("AuditCenter");
        driver_->QueueDialog("CProjectDlg", [&](ui::Dialog& d) {
            EXPECT_EQ(static_cast<CProjectDlg&>(d).m_nIconId, c.icon) << (c.audit ? c.audit : "none");
            d.EndDialog(ui::IDCANCEL);
        });
        form().OnProjectAdd();
    }
    withDialog(ID_PROJECT_ADD, "CProjectDlg", [&](ui::Dialog& d) {
        auto& types = *d.Item<ui::ComboBox>(Dlg::IDC_TYPE);
        EXPECT_GE(types.FindStringExact(-1, "alpha"), 0);
        EXPECT_LT(types.FindStringExact(-1, "alpha"), types.FindStringExact(-1, "zeta"));
        auto& departments = *d.Item<ui::ComboBox>(Dlg::IDC_DEPARTMENT);
        EXPECT_FALSE(departments.IsWindowVisible());
        EXPECT_EQ(departments.GetCount(), count("department"));
        EXPECT_GE(departments.FindStringExact(-1, "north"), 0);
        EXPECT_LT(departments.FindStringExact(-1, "north"), departments.FindStringExact(-1, "south"));
        EXPECT_TRUE(d.PressButton(Dlg::IDC_CLOSE));
    });
}

ZT_INSTANTIATE_ENGINES(ProjectDlgTest);

}  // namespace
}  // namespace ht
