// A project's title block: created from the template the parent project's
// set uses, with the values the project gives and those of the template;
// written again in edit mode under the same sid; nothing changed when a
// statement fails; a missing set made again on request.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>

#include <map>
#include <string>
#include <vector>

#include "dbops/projects/creation.h"
#include "dbops/projects/moved_out.h"
#include "dbops/sql/conn.h"
#include "helm_support.h"
#include "projects/project_stamp_dlg.h"
#include "ui/grid_ctrl.h"
#include "ui/tree_ctrl.h"

namespace ht {
namespace {

using helmapp::CProjectStampDlg;

class ProjectStampTest : public HelmTest {
protected:
    void SetUp() override {
        HelmTest::SetUp();
        if (IsSkipped()) return;
        exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (1, '图框A', ' ', 0, 11, 0), "
             "(2, '图框B', ' ', 0, 12, 0), (10, '总图', ' ', 1, 12, 100)");
        exec("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (1, 6, 106, '建施'), (2, 6, 206, '结施'), "
             "(2, 7, 207, '模板号'), (2, 1, 201, '模板名')");
        exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (100, 0, '总图'), (101, 100, '一号楼')");
        exec("INSERT INTO projects (id, name, prjchildnumber) VALUES (100, '总图', ''), (101, '一号楼', '')");
        exec("UPDATE setupdesk SET zusys_value = '1' WHERE zusys_name = 'ProjChildNumber'");
    }

    std::unique_ptr<CProjectStampDlg> dialog(int mode) {
        auto d = std::make_unique<CProjectStampDlg>("总图", 101, "P-101", "一号楼", "建设局", "王工", "一号楼", "01");
        d->m_nMode = mode;
        return d;
    }
    // The set's values by attribute id (value, handle; "-" for none).
    std::map<int, std::string> setValues(int sid) {
        std::map<int, std::string> v;
        const auto rows =
            column("SELECT aid || '=' || dvalue || '@' || coalesce(handle, '-') FROM stattribute WHERE sid = ?", {sid});
        for (const auto& r : rows) v[std::stoi(r.substr(0, r.find('=')))] = r.substr(r.find('=') + 1);
        return v;
    }
    static int rowOf(ui::GridCtrl& g, int aid) {
        for (int r = 1; r < g.GetRowCount(); ++r)
            if (g.GetItemData(r, 0) == aid) return r;
        return -1;
    }
    // Runs the dialog with body; the texts of the boxes shown.
    int run(CProjectStampDlg& dlg, const std::function<void(ui::Dialog&)>& body) {
        driver_->QueueDialog("CProjectStampDlg", [&](ui::Dialog& d) {
            body(d);
            if (!d.isEnded()) d.PressButton(ui::IDCANCEL);
        });
        return dlg.DoModal();
    }
};

TEST_P(ProjectStampTest, CreatedFromTheParentsTemplateThenRewrittenUnderTheSameSid) {
    auto create = dialog(CProjectStampDlg::kCreate);
    const int result = run(*create, [&](ui::Dialog& d) {
        auto& t = *d.Item<ui::TreeCtrl>(CProjectStampDlg::IDC_TREE);
        auto& g = *d.Item<ui::GridCtrl>(CProjectStampDlg::IDC_GRID);
        EXPECT_EQ(t.GetItemText(t.GetSelectedItem()), "图框B");
        // "载入原属性" belongs to edit mode.
        EXPECT_FALSE(d.PressButton(CProjectStampDlg::IDC_LOAD_ORIGINAL));
        EXPECT_EQ(g.GetItemText(rowOf(g, 1), 1), "一号楼");
        EXPECT_EQ(g.GetItemText(rowOf(g, 2), 1), "P-101");
        // The second project-name attribute (子项名称) is the project's name.
        EXPECT_EQ(g.GetItemText(rowOf(g, 3), 1), "一号楼");
        EXPECT_EQ(g.GetItemText(rowOf(g, 4), 1), "建设局");
        EXPECT_EQ(g.GetItemText(rowOf(g, 14), 1), "总图");
        EXPECT_EQ(g.GetItemText(rowOf(g, 7), 1), "01");
        EXPECT_EQ(g.GetItemText(rowOf(g, 6), 1), "结施");
        EXPECT_EQ(g.GetItemText(rowOf(g, 5), 1), "");
        EXPECT_EQ(g.GetRowCount(), 19);
        EXPECT_TRUE(g.UserEdit(rowOf(g, 7), 1, "02"));
        driver_->Answer(ui::IDOK);
        d.PressButton(ui::IDOK);
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"项目图签保存成功！"});
    EXPECT_EQ(row("SELECT sid, sname, tag, sfid FROM stemplates WHERE pid = 101", 4),
              (std::vector<std::string>{"11", "一号楼", "1", "12"}));
    auto values = setValues(11);
    EXPECT_EQ(values.size(), 18u);
    EXPECT_EQ(values[1], "一号楼@201");
    EXPECT_EQ(values[6], "结施@206");
    EXPECT_EQ(values[7], "02@207");
    // An attribute the template grabs from no text names none.
    EXPECT_EQ(values[3], "一号楼@-");
    EXPECT_EQ(column("SELECT prjchildnumber FROM projects WHERE id = 101"), std::vector<std::string>{"02"});

    // Edit mode: the stored values come back with "载入原属性", the set keeps its sid and handles.
    driver_->ClearMessages();
    auto edit = dialog(CProjectStampDlg::kEdit);
    EXPECT_EQ(run(*edit, [&](ui::Dialog& d) {
        auto& g = *d.Item<ui::GridCtrl>(CProjectStampDlg::IDC_GRID);
        EXPECT_FALSE(d.Item<ui::TreeCtrl>(CProjectStampDlg::IDC_TREE)->IsWindowEnabled());
        EXPECT_EQ(g.GetItemText(rowOf(g, 7), 1), "01");
        EXPECT_TRUE(d.PressButton(CProjectStampDlg::IDC_LOAD_ORIGINAL));
        EXPECT_EQ(g.GetItemText(rowOf(g, 7), 1), "02");
        EXPECT_EQ(g.GetItemText(rowOf(g, 3), 1), "一号楼");
        EXPECT_TRUE(g.UserEdit(rowOf(g, 6), 1, "建施"));
        driver_->Answer(ui::IDOK);
        d.PressButton(ui::IDOK);
    }), ui::IDOK);
    EXPECT_EQ(column("SELECT sid FROM stemplates WHERE pid = 101"), std::vector<std::string>{"11"});
    values = setValues(11);
    EXPECT_EQ(values[6], "建施@206");
    EXPECT_EQ(values[7], "02@207");
    EXPECT_EQ(count("stattribute"), 4 + 18);
}

// A set stored by an older installation names text 0 for every attribute its
// template does not grab, and a composite grab only by its first text: saved
// again, the set takes the grabs of its template, whole, and names no text
// for the others. A set whose template is gone keeps its own.
TEST_P(ProjectStampTest, ASetSavedAgainTakesItsTemplatesGrabs) {
    exec("UPDATE stattribute SET handle = '207,201' WHERE sid = 2 AND aid = 7");
    exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (11, '一号楼', ' ', 1, 12, 101)");
    exec("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (11, 6, '206', '结施'), (11, 7, '207', '02'), "
         "(11, 3, '0', '王工'), (11, 5, '0', '')");
    struct Case {
        const char* what;
        const char* before;
        std::map<int, std::string> handles;
    } cases[] = {
        {"with its template", "", {{6, "206"}, {7, "207,201"}, {3, "-"}, {5, "-"}}},
        {"without it", "DELETE FROM stemplates WHERE sid = 2", {{6, "206"}, {7, "207,201"}, {3, "-"}, {5, "-"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (*k.before) exec(k.before);
        driver_->ClearMessages();
        auto edit = dialog(CProjectStampDlg::kEdit);
        EXPECT_EQ(run(*edit, [&](ui::Dialog& d) {
            driver_->Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
        }), ui::IDOK);
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"项目图签保存成功！"});
        const auto values = setValues(11);
        for (const auto& [aid, handle] : k.handles) {
            ASSERT_TRUE(values.count(aid)) << aid;
            EXPECT_EQ(values.at(aid).substr(values.at(aid).find('@') + 1), handle) << aid;
        }
    }
}

// Another template clicked with the mouse: the table shows that template's
// values at once, and the set is stored from it.
// The dialog opens tall enough for the grid to show its last attribute row.
TEST_P(ProjectStampTest, TheGridShowsEveryAttributeRowWhole) {
    auto create = dialog(CProjectStampDlg::kCreate);
    run(*create, [&](ui::Dialog& d) {
        auto& g = *d.Item<ui::GridCtrl>(CProjectStampDlg::IDC_GRID);
        ASSERT_GT(g.GetRowCount(), 10);
        int rows = 0;
        for (int r = 0; r < g.GetRowCount(); ++r) rows += g.GetRowHeight(r);
        EXPECT_GE(g.widget()->height(), rows) << g.GetRowCount() << " rows";
    });
}

TEST_P(ProjectStampTest, ClickingAnotherTemplateShowsItsValues) {
    auto create = dialog(CProjectStampDlg::kCreate);
    EXPECT_EQ(run(*create, [&](ui::Dialog& d) {
        auto& t = *d.Item<ui::TreeCtrl>(CProjectStampDlg::IDC_TREE);
        auto& g = *d.Item<ui::GridCtrl>(CProjectStampDlg::IDC_GRID);
        ASSERT_EQ(g.GetItemText(rowOf(g, 6), 1), "结施");
        ui::HTREEITEM other = nullptr;
        for (ui::HTREEITEM h = t.GetRootItem(); h; h = t.GetNextItemInOrder(h))
            if (t.GetItemText(h) == "图框A") other = h;
        ASSERT_NE(other, nullptr);
        // The press as the tree view takes it: current item first, selection after.
        auto* view = qobject_cast<QTreeWidget*>(t.widget());
        ASSERT_NE(view, nullptr);
        d.widget()->show();
        const QPoint at = view->visualItemRect(ui::TreeCtrl::item(other)).center();
        ASSERT_FALSE(at.isNull());
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &e);
        }
        ASSERT_EQ(t.GetSelectedItem(), other);
        EXPECT_EQ(g.GetItemText(rowOf(g, 6), 1), "建施");
        EXPECT_EQ(g.GetItemText(rowOf(g, 7), 1), "01");
        driver_->Answer(ui::IDOK);
        d.PressButton(ui::IDOK);
    }), ui::IDOK);
    EXPECT_EQ(row("SELECT sfid FROM stemplates WHERE pid = 101", 1), std::vector<std::string>{"11"});
    EXPECT_EQ(setValues(11)[6], "建施@106");
}

TEST_P(ProjectStampTest, WithoutSubItemNumbersTheTemplateGivesThatValue) {
    exec("UPDATE setupdesk SET zusys_value = '0' WHERE zusys_name = 'ProjChildNumber'");
    exec("UPDATE attributes SET name = '日 期' WHERE id = 18");
    auto create = dialog(CProjectStampDlg::kCreate);
    EXPECT_EQ(run(*create, [&](ui::Dialog& d) {
        auto& g = *d.Item<ui::GridCtrl>(CProjectStampDlg::IDC_GRID);
        EXPECT_EQ(g.GetItemText(rowOf(g, 7), 1), "模板号");
        // A name is shown up to its first blank.
        EXPECT_EQ(g.GetItemText(rowOf(g, 18), 0), "日");
        driver_->Answer(ui::IDOK);
        d.PressButton(ui::IDOK);
    }), ui::IDOK);
    EXPECT_EQ(setValues(11)[7], "模板号@207");
    EXPECT_EQ(column("SELECT prjchildnumber FROM projects WHERE id = 101"), std::vector<std::string>{""});
}

TEST_P(ProjectStampTest, AFailedStatementChangesNothing) {
    exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (11, '一号楼', ' ', 1, 12, 101)");
    exec("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (11, 6, 206, '旧值')");
    struct Case {
        const char* trigger;
        const char* event;
        const char* table;
        const char* when;
        const char* message;
    } cases[] = {
        {"bad_value", "INSERT", "stattribute", "new.dvalue = '坏'", "创建项目图签失败!"},
        {"keep_number", "UPDATE", "projects", "old.id = 101", "修改项目图签失败!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        catalog_->refuse(k.trigger, k.event, k.table, k.when);
        driver_->ClearMessages();
        auto edit = dialog(CProjectStampDlg::kEdit);
        run(*edit, [&](ui::Dialog& d) {
            auto& g = *d.Item<ui::GridCtrl>(CProjectStampDlg::IDC_GRID);
            EXPECT_TRUE(g.UserEdit(rowOf(g, 8), 1, "坏"));
            driver_->Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            EXPECT_FALSE(d.isEnded());
        });
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{k.message});
        EXPECT_EQ(row("SELECT sid, sfid FROM stemplates WHERE pid = 101", 2), (std::vector<std::string>{"11", "12"}));
        EXPECT_EQ(setValues(11), (std::map<int, std::string>{{6, "旧值@206"}}));
        EXPECT_EQ(column("SELECT prjchildnumber FROM projects WHERE id = 101"), std::vector<std::string>{""});
        catalog_->dropTrigger(k.trigger, k.table);
    }
}

// A moved-out project's title block stays as it is, in either mode.
TEST_P(ProjectStampTest, AMovedOutProjectsSetIsNotWritten) {
    exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (11, '一号楼', ' ', 1, 12, 101)");
    exec("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (11, 6, 206, '旧值')");
    exec("UPDATE projects SET md_status = 1 WHERE id = 101");
    for (int mode : {CProjectStampDlg::kEdit, CProjectStampDlg::kCreate}) {
        SCOPED_TRACE(mode);
        driver_->ClearMessages();
        auto dlg = dialog(mode);
        run(*dlg, [&](ui::Dialog& d) {
            if (mode == CProjectStampDlg::kCreate) {
                auto& t = *d.Item<ui::TreeCtrl>(CProjectStampDlg::IDC_TREE);
                for (ui::HTREEITEM i = t.GetRootItem(); i; i = t.GetNextItemInOrder(i))
                    if (t.GetItemText(i) == "图框A") t.UserClick(i);
            }
            driver_->Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            EXPECT_FALSE(d.isEnded());
        });
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{dbops::kMovedOutRefusal});
        EXPECT_EQ(row("SELECT sid, sfid FROM stemplates WHERE pid = 101", 2), (std::vector<std::string>{"11", "12"}));
        EXPECT_EQ(setValues(11), (std::map<int, std::string>{{6, "旧值@206"}}));
    }
}

// The new project whose title block is being made goes again meanwhile (its
// add undone on the workstation that made it): the title block is refused
// and no set is left for a project that is not there.
TEST_P(ProjectStampTest, ANewSetForAProjectWhoseAddWasUndoneIsRefused) {
    auto create = dialog(CProjectStampDlg::kCreate);
    run(*create, [&](ui::Dialog& d) {
        dbops::Conn c = dbops::Conn::PerCall();
        ASSERT_EQ(dbops::rollAddPrjData(c, 101), 1);
        driver_->Answer(ui::IDOK);
        d.PressButton(ui::IDOK);
        EXPECT_FALSE(d.isEnded());
    });
    EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"创建项目图签失败!"});
    EXPECT_EQ(count("stemplates", "pid = 101"), 0);
    EXPECT_EQ(count("stattribute", "sid NOT IN (SELECT sid FROM stemplates)"), 0);
}

TEST_P(ProjectStampTest, AMissingSetIsMadeAgainOnRequestAndATemplateMustBeChosen) {
    // Edit mode without a set: declined, the dialog ends as stored.
    auto declined = dialog(CProjectStampDlg::kEdit);
    EXPECT_EQ(run(*declined, [&](ui::Dialog& d) {
        driver_->Answer(ui::IDNO);
        d.PressButton(ui::IDOK);
    }), ui::IDOK);
    EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"该项目图签模板不存在，是否重新生成？"});
    EXPECT_EQ(count("stemplates", "pid = 101"), 0);

    // Accepted: the tree opens for a choice; without one nothing is stored.
    driver_->ClearMessages();
    auto again = dialog(CProjectStampDlg::kEdit);
    EXPECT_EQ(run(*again, [&](ui::Dialog& d) {
        auto& t = *d.Item<ui::TreeCtrl>(CProjectStampDlg::IDC_TREE);
        driver_->Answer(ui::IDYES);
        d.PressButton(ui::IDOK);
        EXPECT_FALSE(d.isEnded());
        EXPECT_TRUE(t.IsWindowEnabled());
        t.UserClick(t.GetRootItem());
        driver_->Answers({ui::IDOK, ui::IDOK});
        d.PressButton(ui::IDOK);
        EXPECT_FALSE(d.isEnded());
        for (ui::HTREEITEM h = t.GetRootItem(); h; h = t.GetNextItemInOrder(h))
            if (t.GetItemText(h) == "图框A") t.UserClick(h);
        driver_->Answer(ui::IDOK);
        d.PressButton(ui::IDOK);
    }), ui::IDOK);
    EXPECT_EQ(driver_->MessageTexts(),
              (std::vector<std::string>{"该项目图签模板不存在，是否重新生成？", "请选择一个系统图签!",
                                        "请选择一个系统图签!", "项目图签保存成功！"}));
    EXPECT_EQ(row("SELECT sfid FROM stemplates WHERE pid = 101", 1), std::vector<std::string>{"11"});
    EXPECT_EQ(setValues(11)[6], "建施@106");

    // A top-level project has no parent's template to start from: one must be chosen.
    driver_->ClearMessages();
    CProjectStampDlg top("宿舍", 200, "P-200", "宿舍", "", "", "宿舍", "");
    EXPECT_EQ(run(top, [&](ui::Dialog& d) {
        auto& t = *d.Item<ui::TreeCtrl>(CProjectStampDlg::IDC_TREE);
        EXPECT_EQ(t.GetSelectedItem(), nullptr);
        driver_->Answer(ui::IDOK);
        d.PressButton(ui::IDOK);
        EXPECT_FALSE(d.isEnded());
        // "关闭" is not offered while a new project's title block is made.
        EXPECT_FALSE(d.PressButton(ui::IDCANCEL));
        d.EndDialog(ui::IDCANCEL);
    }), ui::IDCANCEL);
    EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"请选择一个系统图签!"});
    EXPECT_EQ(count("stemplates", "pid = 200"), 0);

    // Without any library template the dialog ends while opening.
    exec("DELETE FROM stemplates WHERE tag = 0");
    driver_->ClearMessages();
    driver_->Answer(ui::IDOK);
    auto none = dialog(CProjectStampDlg::kCreate);
    EXPECT_EQ(none->DoModal(), 0);
    EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"请先用CStamp建立一个图签，才能建立项目图签!"});
}

ZT_INSTANTIATE_ENGINES(ProjectStampTest);

}  // namespace
}  // namespace ht
