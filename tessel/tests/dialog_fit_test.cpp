// Every dialog the module's commands open in the host, and every box they
// show, reads whole at the platform's default font.
#include <gtest/gtest.h>

#include <string>

#include "bookshelf_dlg.h"
#include "cad/entities.h"
#include "messages_dlg.h"
#include "tessel_support.h"
#include "testing/fit_watch.h"
#include "ui/list_ctrl.h"

namespace {

// Runs the module's commands against seeded rows with deliberately long names and has a fit watch
// look at the dialogs that open. SetUp adds a department and a user and installs the module; each
// test then starts a host, ties a watch to the driver, queues its dialog handlers, and only then
// runs the command. Each test ends with the watch's report and a check that the expected dialogs
// were seen, since a dialog that never opened would have nothing to report.
class TesselDialogFit : public tt::TesselTest {
protected:
    void SetUp() override {
        TesselTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it is
        // tested again here before the catalog is used.
        if (IsSkipped() || HasFatalFailure()) return;
        sql("INSERT INTO department (id, name, pid) VALUES (2, '建筑设计一所', 1)");
        sql("INSERT INTO users (userid, firstname, department, specialty) VALUES (2, '张三丰', 2, 0)");
        module = installModule(tt::Beside::Vaultdb);
    }
    std::string module;
};

TEST_P(TesselDialogFit, EveryCommandsDialogShowsItsTextsWhole) {
    newHost();
    zt::FitWatch watch(*driver);
    // Each command once, its dialogs cancelled and its prompts answered
    // by an empty line.
    for (const char* command : {"ZMSG", "Zlist", "Cstamp", "Stamp", "Mstamp", "Fstamp", "mkLayers", "auStyle",
                                "mkAudit", "shAudit", "comXref"})
        run(std::string(command) + "\n\n\n\n", module);
    watch.Report();
    EXPECT_GE(watch.seen().size(), 3u);
}

// The message dialog with its receivers listed and a subject of the most
// it takes, and the receiver dialog with long department and user names.
TEST_P(TesselDialogFit, TheMessageDialogWithItsReceiversShowsThemWhole) {
    sql("INSERT INTO department (id, name, pid) VALUES (3, '建筑设计研究院第一建筑设计所结构专业组', 1)");
    // Ids 3 to 8 make six users in department 3, the lower bound checked on the receiver count
    // below.
    for (int id = 3; id < 9; ++id)
        sql("INSERT INTO users (userid, firstname, department, specialty) VALUES (" + std::to_string(id) +
            ", '欧阳建筑结构工程师" + std::to_string(id) + "号', 3, 0)");
    newHost();
    zt::FitWatch watch(*driver, false);
    int listed = 0;
    // Queued before the run because this dialog opens inside the other handler, while its add
    // button is being pressed.
    driver->QueueDialog("CReceiverSelectDlg", [&](ui::Dialog& d) {
        d.PressButton(tessel::IDC_RCV_EVERYONE);
        d.PressButton(tessel::IDC_RCV_ALL);
        watch.check(d, "everyone chosen");
        d.PressButton(ui::IDOK);
    });
    driver->QueueDialog("CMessageSendDlg", [&](ui::Dialog& d) {
        d.PressButton(tessel::IDC_MSG_ADD);
        // 40 + 24 = 64 characters, narrow and wide mixed.
        d.SetDlgItemText(tessel::IDC_MSG_SUBJECT, std::string(40, 'x') + "关于办公楼地下二层结构施工图第三次修改的校审意见");
        // Read after the add button returns, when the receiver dialog has already closed with OK.
        listed = d.Item<ui::ListCtrl>(tessel::IDC_MSG_RECEIVERS)->GetItemCount();
        watch.check(d, "receivers listed");
        d.PressButton(ui::IDCANCEL);
    });
    run("ZMSG\n", module);
    watch.Report();
    EXPECT_GE(listed, 6);
    EXPECT_TRUE(watch.seen().count("CMessageSendDlg") && watch.seen().count("CReceiverSelectDlg"));
}

// ZADD's shelf dialog with both trees holding long category names.
TEST_P(TesselDialogFit, TheBookshelfDialogWithItsCategoriesShowsThemWhole) {
    sql("INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (1, 0, '建筑专业标准图集（二〇二六年版）', 1, 1)");
    sql("INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (2, 1, '楼梯、坡道及栏杆扶手节点详图', 1, 1)");
    // The pid chain 3, 2, 1, 0 puts this name two levels below its root.
    sql("INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (3, 2, '钢筋混凝土板式楼梯配筋详图', 1, 1)");
    sql("INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (4, 0, '我常用的卫生间平面布置大样图', 0, 1)");
    newHost();
    auto line = std::make_unique<cad::Line>();
    line->end = {100, 50, 0};
    // The move empties the pointer, so the handle is kept to find the line again for the
    // selection.
    const cad::Handle picked = ed().database()->appendEntity(std::move(line))->handle;
    ASSERT_EQ(ed().saveAs(dir.file("办公楼地下二层结构平面布置图.dxf")), cad::RTNORM);
    zt::FitWatch watch(*driver, false);
    driver->QueueDialog("CSelBookShelfDlg", [&](ui::Dialog& d) {
        watch.check(d, "categories listed");
        d.PressButton(ui::IDCANCEL);
    });
    // Input is consumed in this order: command, picked line, Enter to end the selection, then the
    // point. The run below therefore passes no text of its own.
    ed().input().pushScript("ZADD\n");
    ed().input().push(cad::InputItem::selection({ed().database()->idOf(picked)}));
    ed().input().push(cad::InputItem::enter());
    ed().input().push(cad::InputItem::point_({0, 0, 0}));
    run("", module);
    watch.Report();
    EXPECT_TRUE(watch.seen().count("CSelBookShelfDlg")) << ed().history();
}

// Without an instantiation the TEST_P bodies above would not run.
ZT_INSTANTIATE_ENGINES(TesselDialogFit);

}  // namespace
