// Every dialog and message box the main window's commands open, checked
// whole: no title, label, button, column or drop-down item cut by its
// control, at the platform's default font.
#include <gtest/gtest.h>

#include <QApplication>

#include <string>

#include "printing/print_preview.h"
#include "printing/print_select_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "testing/fit_watch.h"
#include "testing/widget_fit.h"
#include "tree_fixture.h"
#include "ui/dialog.h"

namespace ht {
namespace {

using namespace helmapp;

class DialogFitTest : public TreeTest {
protected:
    // Projects and lookups with the lengths people give them.
    void seed() {
        addProject({5, "示范工程综合办公楼", 0, 0, "2024-001", 1});
        addProject({7, "示范工程地下车库", 5, 0, "2024-001-01", 1});
        addProject({20, "一层商业用房改造", 0, 0, "2024-017", 1});
        exec("INSERT INTO structtype (id, name) VALUES (101, '框架剪力墙结构'), (102, '钢结构')");
        exec("INSERT INTO basetype (id, name) VALUES (101, '钻孔灌注桩基础')");
        exec("INSERT INTO projecttype (id, name) VALUES (101, '公共建筑（办公）')");
        exec("INSERT INTO department (id, name, pid) VALUES (2, '建筑设计一所', 1), (3, '结构设计所', 1)");
        exec("INSERT INTO roles (id, name, remark) VALUES (60, '设计', '负责本专业施工图设计及图纸入库'), "
             "(61, '校对', '校对本专业全部图纸')");
        addUser(10, "zhang", "pw", "张三丰", {1}, 0, {1});
        exec("UPDATE users SET department = 2 WHERE userid = 10");
        exec("INSERT INTO role_user (roleid, userid) VALUES (60, 10)");
        exec("INSERT INTO assign (pid, userid, wid, specialty) VALUES (5, 10, 1, 1)");
        setSetting("AuditCenter", "1");
        setSetting("dbLink", "1");
        setSetting("ShowPaperSype", "1");
    }
};

// Every command of the menus, the first project selected.
TEST_P(DialogFitTest, EveryMenuCommandsDialogShowsItsTextsWhole) {
    seed();
    startAs(1);
    select(5);
    zt::FitWatch watch(*driver_);
    const int commands[] = {
        ID_DEPARTMENT, ID_USER_MANAGE, ID_ROLE_MANAGE, ID_ROLE_GROUP, ID_SPECIALTY, ID_PROJECT_ROLE,
        ID_PROJECT_TYPE, ID_BASE_TYPE, ID_STRUCT_TYPE, ID_STAMP_TEMPLATE, ID_STAMP_ATTR_VALUE, ID_FILE_STATE,
        ID_DRAWING_TYPE, ID_STD_LAYER, ID_REDLINE_TEXT, ID_DRAWING_EXPORT, ID_BORROW_LOG, ID_SYSTEM_LOG,
        ID_SYSTEM_OPTION, ID_PROJECT_ADD, ID_PROJECT_MODIFY, ID_DESIGN_FEE, ID_PROJECT_RIGHTS,
        ID_PROJECT_PLAN, ID_PROJECT_STATUS, ID_PROJECT_QUERY, ID_PRINT_PROJECT, ID_PROJECT_LOG,
        ID_SYSTEM_STAT, ID_PROJECT_STAT, ID_OUTPUT_STAT, ID_PLOT_STAT, ID_PROJECT_IMPORT, ID_MOVE_OUT,
        ID_SERVER_LIST, ID_DATA_BACKUP, ID_APP_ABOUT,
    };
    for (int command : commands) {
        theApp.GetMainFrame()->UserCommand(command);
        if (theApp.m_nCurProjectId != 5) select(5);
    }
    // The main window's panes as they show the project.
    showMainWindow();
    select(20);
    select(5);
    QApplication::processEvents();
    for (const auto& p : zt::FitProblems(*theApp.GetMainFrame()->mainWindow())) ADD_FAILURE() << p;
    watch.Report();
    EXPECT_GT(watch.seen().size(), 25u);
}

// The login window, before anything else shows.
TEST_P(DialogFitTest, TheLoginWindowShowsItsTitleWhole) {
    zt::FitWatch watch(*driver_);
    driver_->OnDialog("CLoginDlg", [](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    EXPECT_FALSE(start());
    watch.Report();
    EXPECT_EQ(watch.seen().count("CLoginDlg"), 1u);
}

// The paged report of a project with forty drawings of long names,
// previewed over several pages, and its go-to box.
TEST_P(DialogFitTest, ThePrintPreviewOfAProjectWithItsDrawingsShowsItsTextsWhole) {
    seed();
    for (int fid = 1; fid <= 40; ++fid) {
        exec("INSERT INTO drfiles (fid, name, fileext, pid, spec, lastversion, create_by, create_date) "
             "VALUES (?, ?, 'dxf', 5, 1, 0, 10, ?)",
             {fid, "示范工程综合办公楼地下二层结构平面布置图_" + std::to_string(fid),
              adodb::Variant::Date(*win::DateTime::Parse("2026-03-05 14:05:09"))});
        exec("INSERT INTO drfilehistory (fid, version, actdate, currentuid, dwgsize) VALUES (?, 0, ?, 10, 'A1-3')",
             {fid, adodb::Variant::Date(*win::DateTime::Parse("2026-06-07 08:09:10"))});
        exec("INSERT INTO drattributes (fid, pid, a6, a7, a8) VALUES (?, 5, '结施', ?, '地下二层结构平面布置图')",
             {fid, "JS-2026-001-" + std::to_string(fid)});
    }
    startAs(1);
    select(5);
    zt::FitWatch watch(*driver_, false);
    int pages = 0;
    driver_->QueueDialog("CPrintSelectDlg", [&](ui::Dialog& d) {
        driver_->QueueDialog("CPrintPreviewDlg", [&](ui::Dialog& pd) {
            auto& p = dynamic_cast<CPrintPreviewDlg&>(pd);
            pages = p.PageCount();
            driver_->QueueDialog("CGotoPageDlg", [](ui::Dialog& g) { g.PressButton(ui::IDCANCEL); });
            p.PressToolButton(CPrintPreviewDlg::ID_PAGE_GOTO);
            p.PressToolButton(CPrintPreviewDlg::ID_PAGE_LAST);
            watch.check(pd, "last page");
            p.PressToolButton(CPrintPreviewDlg::ID_PREVIEW_CLOSE);
        });
        d.PressButton(CPrintSelectDlg::IDC_PRINT);
        d.PressButton(ui::IDCANCEL);
    });
    // No command opens the section dialog: it is run as its callers would.
    CPrintSelectDlg select;
    select.DoModal();
    watch.Report();
    EXPECT_GE(pages, 2);
    for (const char* shown : {"CPrintSelectDlg", "CPrintPreviewDlg", "CGotoPageDlg"})
        EXPECT_EQ(watch.seen().count(shown), 1u) << shown;
}

ZT_INSTANTIATE_ENGINES(DialogFitTest);

}  // namespace
}  // namespace ht
