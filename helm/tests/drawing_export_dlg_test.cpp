// The drawing export as the administrator runs it from the menu: the choices
// of the dialog, its questions and messages, the export behind the progress
// window with what it wrote, and the report with the reset after it.
#include <gtest/gtest.h>

#include <filesystem>

#include <QCoreApplication>
#include <QKeyEvent>

#include "admin/catalogs.h"
#include "admin/project_move.h"
#include "dbops/projects/moved_out.h"
#include "export_fixture.h"
#include "projects/drawing_export_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "testing/fixtures.h"
#include "ui/choosers.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

namespace ht {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;
using helmapp::ID_DRAWING_EXPORT;

// The numbers must agree with the ids the dialog gives its controls, because the tests find
// controls by number. Two more ids stand inline: 1056 for the browse button and 1127 for the text
// of the report.
enum : int {
    IDC_TREE = 1076,
    IDC_USE_DATE = 1077,
    IDC_DATE_KIND = 1492,
    IDC_FIRST_DATE = 1027,
    IDC_RELATION = 1082,
    IDC_SECOND_DATE = 1028,
    IDC_BETWEEN = 1083,
    IDC_ALL_SPECIALTIES = 1496,
    IDC_SPECIALTIES = 1495,
    IDC_FOLDER = 1066,
};

// The tests that need projects seed them before startAs logs in, and those that expect a report
// call closeReports before start. That second order matters because the report opens while the
// press of OK inside start is still running, so its handler has to be in place by then.
class DrawingExportDlgTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be asked for
        // here before this one goes on.
        if (IsSkipped()) return;
        // The trailing slash lets the tests append a project name directly.
        root_ = out_.path() + "/";
    }
    void seed() {
        // The first callback runs the seeding statements on the test database; the second drops
        // whatever it is handed.
        SeedExportProjects([this](const std::string& s, const adodb::Params& p) { exec(s, p); },
                           [](const std::string&, const adodb::Params&) {});
        // Project 20 keeps no contents elsewhere here: its drawing is an empty file.
    }
    // The report dialogs shown, their texts kept, each closed with "关闭".
    void closeReports() {
        driver_->OnDialog("CExportReportDlg", [this](ui::Dialog& d) {
            // The text is read before the press, which ends the dialog.
            reports_.push_back(d.GetDlgItemText(1127));
            d.PressButton(ui::IDOK);
        });
    }
    // Walks the tree from the first root, parents before children, and returns the first item with
    // exactly this text, or null if there is none. Of two items with the same text the later one
    // can't be reached this way.
    static ui::HTREEITEM itemOf(ui::CheckTreeCtrl& tree, const std::string& text) {
        for (ui::HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextItemInOrder(h))
            if (tree.GetItemText(h) == text) return h;
        return nullptr;
    }
    static Texts treeTexts(ui::CheckTreeCtrl& tree) {
        Texts out;
        for (ui::HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextItemInOrder(h)) {
            std::string indent;
            // Two spaces for each ancestor: 门诊部 has 总院楼 and 项目名称 above it and so gets four. This
            // lets a flat list of texts also check the nesting.
            for (ui::HTREEITEM p = tree.GetParentItem(h); p; p = tree.GetParentItem(p)) indent += "  ";
            out.push_back(indent + tree.GetItemText(h));
        }
        return out;
    }
    // The texts come without indentation, in tree order. An empty result means that not even a
    // title item is ticked.
    static Texts checkedTexts(ui::CheckTreeCtrl& tree) {
        Texts out;
        for (ui::HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextItemInOrder(h))
            if (tree.GetCheck(h)) out.push_back(tree.GetItemText(h));
        return out;
    }
    // Ticks the item as the user does (its subtree with it).
    static void tick(ui::Dialog& d, const std::string& text) {
        auto& tree = *d.Item<ui::CheckTreeCtrl>(IDC_TREE);
        const ui::HTREEITEM h = itemOf(tree, text);
        // A failed ASSERT leaves tick but not the test that called it. It keeps a null item from
        // reaching UserCheck; the calling test then runs on with nothing ticked and is already
        // marked as failed.
        ASSERT_TRUE(h) << text;
        tree.UserCheck(h, true);
    }
    // The press returns after the whole run, report included, so callers can look at reports_ and
    // the files right after it. The dialog must still be open then, whether the export ran or was
    // refused.
    void start(ui::Dialog& d, const std::string& folder) {
        d.Item<ui::Edit>(IDC_FOLDER)->UserType(folder);
        EXPECT_TRUE(d.PressButton(ui::IDOK));
        EXPECT_FALSE(d.isEnded());
    }

    zt::TempDir out_{"zunro-export-dlg"};
    std::string root_;
    Texts reports_;
};

TEST_P(DrawingExportDlgTest, TheTreeListsProjectsUnderTheirParentsAndTheOrganizers) {
    seed();
    startAs(1);
    withDialog(ID_DRAWING_EXPORT, "CDrawingExportDlg", [&](ui::Dialog& d) {
        auto& tree = *d.Item<ui::CheckTreeCtrl>(IDC_TREE);
        // The name is read from the database so that the expected tree follows the data of user 1.
        const std::string admin = column("SELECT firstname FROM users WHERE userid = 1").at(0);
        // There are two roots: projects nested under their parents, and organizers as a flat list.
        EXPECT_EQ(treeTexts(tree), (Texts{"项目名称", "  总院楼", "    门诊部", "  分院", "子项名称", "  " + admin, "  王工"}));
        EXPECT_TRUE(checkedTexts(tree).empty());
        auto& list = *d.Item<ui::ListCtrl>(IDC_SPECIALTIES);
        ASSERT_EQ(list.GetItemCount(), count("specialities"));
        for (int i = 0; i < list.GetItemCount(); ++i) EXPECT_TRUE(list.GetCheck(i)) << i;
        EXPECT_EQ(list.GetItemText(0, 0), "建筑");
        EXPECT_EQ(list.GetItemData(0), 1);
        EXPECT_EQ(list.GetColumnText(0), "专业名称");
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_ALL_SPECIALTIES), 1);
        EXPECT_EQ(d.Item<ui::ComboBox>(IDC_DATE_KIND)->GetWindowText(), "最后入库时间");
        EXPECT_EQ(d.Item<ui::ComboBox>(IDC_RELATION)->GetWindowText(), "之前");
        // "浏览" puts the chosen folder into the box.
        driver_->QueueDialog("CFolderDialog", [&](ui::Dialog& f) {
            static_cast<ui::PathChooser&>(f).Choose(out_.path());
            f.PressButton(ui::IDOK);
        });
        EXPECT_TRUE(d.PressButton(1056));
        EXPECT_EQ(d.GetDlgItemText(IDC_FOLDER), out_.path());
        // From here on the dialog is brought into the state of the picture: a project ticked, the
        // date filter on, and relation 2, which shows the second date.
        tick(d, "总院楼");
        d.Item<ui::Button>(IDC_USE_DATE)->Click();
        d.Item<ui::ComboBox>(IDC_RELATION)->UserSelect(2);
        EXPECT_TRUE(SaveDialogPicture(d, "drawing_export_dlg", GetParam(), 672, 574));
    });
}

TEST_P(DrawingExportDlgTest, DateControlsFollowTheirCheckBoxAndTheRelation) {
    startAs(1);
    withDialog(ID_DRAWING_EXPORT, "CDrawingExportDlg", [&](ui::Dialog& d) {
        // The second date is not in this list because it is shown or hidden by the relation and is
        // checked separately below.
        const int dateIds[] = {IDC_FIRST_DATE, IDC_RELATION, IDC_DATE_KIND};
        for (int id : dateIds) EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        d.Item<ui::Button>(IDC_USE_DATE)->Click();
        for (int id : dateIds) EXPECT_TRUE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        auto& relation = *d.Item<ui::ComboBox>(IDC_RELATION);
        // Index 2 comes twice so that the second date is seen to return after being hidden, and to
        // be hidden by index 1 as well as by index 0.
        for (auto [index, shown] : std::vector<std::pair<int, bool>>{{2, true}, {1, false}, {2, true}, {0, false}}) {
            relation.UserSelect(index);
            EXPECT_EQ(d.GetDlgItem(IDC_SECOND_DATE)->IsWindowVisible(), shown) << index;
            EXPECT_EQ(d.GetDlgItem(IDC_BETWEEN)->IsWindowVisible(), shown) << index;
        }
        d.Item<ui::Button>(IDC_USE_DATE)->Click();
        for (int id : dateIds) EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;

        // "全部专业" off clears every row; a single row leaves it off.
        auto& list = *d.Item<ui::ListCtrl>(IDC_SPECIALTIES);
        d.Item<ui::Button>(IDC_ALL_SPECIALTIES)->Click();
        for (int i = 0; i < list.GetItemCount(); ++i) EXPECT_FALSE(list.GetCheck(i)) << i;
        list.UserCheck(1, true);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_ALL_SPECIALTIES), 0);
    });
}

TEST_P(DrawingExportDlgTest, ExportingAProjectWritesItsTreeReportsAndResets) {
    seed();
    startAs(1);
    closeReports();
    withDialog(ID_DRAWING_EXPORT, "CDrawingExportDlg", [&](ui::Dialog& d) {
        auto& list = *d.Item<ui::ListCtrl>(IDC_SPECIALTIES);
        tick(d, "总院楼");
        d.Item<ui::Button>(IDC_USE_DATE)->Click();
        // The date is set after the click on the check box, since the date controls are disabled
        // until then.
        d.Item<ui::DateTimeCtrl>(IDC_FIRST_DATE)->UserSetTime(win::DateTime{2004, 4, 1});
        d.Item<ui::ComboBox>(IDC_RELATION)->UserSelect(1);
        start(d, root_);
        ASSERT_EQ(reports_.size(), 1u);
        EXPECT_EQ(reports_[0], "本次备份符合您指定的条件的图、文档共有11个\n实际备份11个\n\n图档导出操作成功!!!");
        EXPECT_TRUE(d.IsWindowEnabled());
        // The choices are reset, the specialties stay.
        EXPECT_EQ(d.GetDlgItemText(IDC_FOLDER), "");
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_USE_DATE), 0);
        EXPECT_FALSE(d.GetDlgItem(IDC_FIRST_DATE)->IsWindowEnabled());
        EXPECT_TRUE(checkedTexts(*d.Item<ui::CheckTreeCtrl>(IDC_TREE)).empty());
        for (int i = 0; i < list.GetItemCount(); ++i) EXPECT_TRUE(list.GetCheck(i)) << i;
    });
    EXPECT_EQ(zt::ReadFile(root_ + "总院楼/项目图档/建筑/N1.dxf"), DxfText(1012));
    EXPECT_EQ(zt::ReadFile(root_ + "总院楼/门诊部/项目图档/建筑/A_B_C.dxf"), DxfText(1111));
    EXPECT_TRUE(fs::is_regular_file(root_ + "总院楼/项目文档/合同/补充/协议.doc"));
    EXPECT_FALSE(fs::exists(root_ + "分院"));
    // Two rows for two projects: 总院楼, and 门诊部, which was ticked with it as part of its subtree.
    EXPECT_EQ(count("zunro_log", "operate LIKE '系统数据复制至%' AND state = '成功'"), 2);
    // The result is shown in the report dialog, so a successful run leaves no message box behind.
    EXPECT_TRUE(driver_->Messages().empty());
    // The main window is usable again.
    EXPECT_TRUE(helmapp::theApp.GetMainFrame()->mainWindow()->isEnabled());
}

// A project moved out by the move-out itself keeps no contents here: the
// export leaves it out and says so, and writes none of its files (no empty
// file passes for a drawing); the rest of the choice is exported.
TEST_P(DrawingExportDlgTest, AMovedOutProjectIsLeftOutOfTheExportAndNamed) {
    seed();
    // Project 11 is 门诊部, the child of 总院楼. Ticking the parent below therefore chooses one project
    // that is still here and one that is moved out.
    const MovedOutProjects moved({11});
    ASSERT_TRUE(moved.moved());
    startAs(1);
    closeReports();
    withDialog(ID_DRAWING_EXPORT, "CDrawingExportDlg", [&](ui::Dialog& d) {
        tick(d, "总院楼");
        start(d, root_);
    });
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find(std::string(dbops::kMovedOutRefusal) + "\n以下项目已移出,其图档不在本数据库中,没有导出:\n    门诊部\n"),
              std::string::npos)
        << reports_[0];
    // With a project left out, the report must not carry the closing line of a full success.
    EXPECT_EQ(reports_[0].find("图档导出操作成功"), std::string::npos) << reports_[0];
    EXPECT_EQ(zt::ReadFile(root_ + "总院楼/项目图档/建筑/N1.dxf"), DxfText(1012));
    EXPECT_FALSE(fs::exists(root_ + "总院楼/门诊部")) << "nothing of the moved-out project is written";
    // The history row is still there with a null fblob, so the missing folder above comes from the
    // export leaving the project out and not from the drawing having no record.
    EXPECT_EQ(count("drfilehistory", "fid = 111 AND fblob IS NULL"), 1);
}

TEST_P(DrawingExportDlgTest, EscOnTheProgressWindowHidesItAndTheExportGoesOnToItsReport) {
    seed();
    startAs(1);
    closeReports();
    withDialog(ID_DRAWING_EXPORT, "CDrawingExportDlg", [&](ui::Dialog& d) {
        tick(d, "分院");
        // Esc waits in the queue until the progress window first pumps it.
        QCoreApplication::postEvent(d.widget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        start(d, root_);
        // The report still arrives, and start has checked that Esc did not close the export dialog
        // itself.
        EXPECT_EQ(reports_.size(), 1u);
    });
    EXPECT_TRUE(fs::is_regular_file(root_ + "分院/项目图档/建筑/远程.dxf"));
    EXPECT_TRUE(helmapp::theApp.GetMainFrame()->mainWindow()->isEnabled());
}

TEST_P(DrawingExportDlgTest, AProjectOfAChosenOrganizerIsExportedTwice) {
    seed();
    startAs(1);
    closeReports();
    withDialog(ID_DRAWING_EXPORT, "CDrawingExportDlg", [&](ui::Dialog& d) {
        auto& tree = *d.Item<ui::CheckTreeCtrl>(IDC_TREE);
        tree.UserCheck(itemOf(tree, "门诊部"), true);
        tick(d, "王工");
        // root_ already ends in a slash, so the folder typed here ends in three. The files are
        // still expected under the plain root_.
        start(d, root_ + "//");
    });
    EXPECT_TRUE(fs::is_regular_file(root_ + "总院楼/门诊部/项目图档/建筑/A_B_C.dxf"));
    // The copy for the organizer goes below a folder with the organizer's name and keeps the
    // parent folders, so it does not collide with the first copy.
    EXPECT_TRUE(fs::is_regular_file(root_ + "王工/总院楼/门诊部/项目图档/建筑/A_B_C.dxf"));
    EXPECT_TRUE(fs::is_regular_file(root_ + "王工/总院楼/项目图档/建筑/N1.dxf"));
    ASSERT_EQ(reports_.size(), 1u);
    // 门诊部 twice (2 files each) and 总院楼 once (11 files).
    EXPECT_EQ(reports_[0], "本次备份符合您指定的条件的图、文档共有13个\n实际备份13个\n\n图档导出操作成功!!!");
}

// The steps share one dialog and build on each other: the first export empties the folder box for
// the next step, and the tick on 总院楼 made there is still set when the last export asks about it.
TEST_P(DrawingExportDlgTest, StartRefusesAndAsks) {
    seed();
    startAs(1);
    closeReports();
    withDialog(ID_DRAWING_EXPORT, "CDrawingExportDlg", [&](ui::Dialog& d) {
        // Nothing checked: an empty export that succeeds.
        start(d, root_);
        ASSERT_EQ(reports_.size(), 1u);
        EXPECT_EQ(reports_[0], "本次备份符合您指定的条件的图、文档共有0个\n实际备份0个\n\n图档导出操作成功!!!");

        // No folder.
        tick(d, "总院楼");
        // The answer is queued before the press because the message box opens, and needs its
        // answer, during the press.
        driver_->Answer(ui::IDOK);
        EXPECT_TRUE(d.PressButton(ui::IDOK));
        EXPECT_EQ(driver_->Messages().back().text, "导出目录不能为空");
        EXPECT_EQ(driver_->Messages().back().caption, "提示");

        // No specialty: the export stops with its message and no report.
        d.Item<ui::Button>(IDC_ALL_SPECIALTIES)->Click();
        driver_->Answer(ui::IDOK);
        start(d, root_);
        EXPECT_EQ(driver_->Messages().back().text, "请选择至少一项专业！");
        EXPECT_EQ(reports_.size(), 1u);
        EXPECT_TRUE(d.IsWindowEnabled());
        EXPECT_TRUE(helmapp::theApp.GetMainFrame()->mainWindow()->isEnabled());
        // Turns the specialties back on, without which the next export would stop at the same
        // message.
        d.Item<ui::Button>(IDC_ALL_SPECIALTIES)->Click();

        // A folder of that name exists: No leaves out that project only.
        fs::create_directories(root_ + "总院楼");
        tick(d, "分院");
        // Drops the two earlier messages so that the count below covers the questions alone.
        driver_->ClearMessages();
        // 总院楼 and its child 门诊部 are asked about, last first.
        driver_->Answers({ui::IDNO, ui::IDNO});
        start(d, root_);
        ASSERT_EQ(driver_->Messages().size(), 2u);
        for (const auto& m : driver_->Messages()) {
            // Both questions name the same folder, since 门诊部 is written inside 总院楼.
            EXPECT_EQ(m.text, "已存在同名文件：“" + root_ + "总院楼”，是否覆盖！");
            EXPECT_EQ(m.buttons(), unsigned(ui::MB_YESNO));
        }
    });
    EXPECT_FALSE(fs::exists(root_ + "总院楼/门诊部/项目图档/建筑/A_B_C.dxf"));
    EXPECT_FALSE(fs::exists(root_ + "总院楼/项目图档/建筑/N1.dxf"));
    EXPECT_TRUE(fs::is_regular_file(root_ + "分院/项目图档/建筑/远程.dxf"));
    // One report from the empty export and one from the last; the two refused starts added none.
    ASSERT_EQ(reports_.size(), 2u);
}

TEST_P(DrawingExportDlgTest, TheTreeNeedsExactlyTheTwoTitleAttributes) {
    seed();
    startAs(1);
    struct Case {
        const char* label;
        const char* change;
    };
    // With required equal to id at the start, "one" leaves no row at 3, "three" has id 1 at 1 and
    // ids 3 and 5 at 3, and "no 1" has two rows at 3 but none at 1. The last case shows that
    // having two rows is not enough.
    const Case cases[] = {
        {"one", "UPDATE attributes SET required = 0 WHERE id = 3"},
        {"three", "UPDATE attributes SET required = 3 WHERE id IN (3, 5)"},
        {"no 1", "UPDATE attributes SET required = 3 WHERE id IN (1, 3)"},
    };
    for (const Case& c : cases) {
        // Undoes the change of the previous case, so that each case differs from the same starting
        // point by its own statement.
        exec("UPDATE attributes SET required = id WHERE id <= 14");
        exec(c.change);
        withDialog(ID_DRAWING_EXPORT, "CDrawingExportDlg", [&](ui::Dialog& d) {
            // The dialog still opens, with a tree that lacks even its title items.
            EXPECT_EQ(d.Item<ui::CheckTreeCtrl>(IDC_TREE)->GetCount(), 0u) << c.label;
        });
    }
}

TEST_P(DrawingExportDlgTest, TheCommandChecksRight39Itself) {
    addUser(41, "li", "pw", "Li", {1});
    startAs(41);
    auto* frame = helmapp::theApp.GetMainFrame();
    EXPECT_FALSE(frame->IsCommandEnabled(ID_DRAWING_EXPORT));
    // The handler is called directly, past the disabled command, to show that it checks the right
    // on its own.
    frame->OnDrawingExport();
    EXPECT_TRUE(driver_->Dialogs().empty());
    // Given the right, the same user gets the dialog from the next login on.
    exec("INSERT INTO role_right (roleid, rightid) VALUES (1041, 39)");
    stop();
    startAs(41);
    withDialog(ID_DRAWING_EXPORT, "CDrawingExportDlg", [](ui::Dialog& d) { EXPECT_EQ(d.GetWindowText(), "图档导出"); });
}

// Runs the tests above once for each engine; without an instantiation the TEST_P bodies would not
// run. The engine is the parameter that the picture check reads with GetParam.
ZT_INSTANTIATE_ENGINES(DrawingExportDlgTest);

}  // namespace
}  // namespace ht
