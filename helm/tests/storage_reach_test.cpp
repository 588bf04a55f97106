// A storage server that cannot be reached while the catalog is up, walked in
// the running program: adding it, exporting and deleting a project whose
// drawings it keeps each say what that operation says of the server, and
// nothing of the catalog; the catalog's own outage is still told afterwards.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <functional>

#include "admin/catalog_reach.h"
#include "export_fixture.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "testing/loopback_listener.h"
#include "tree_fixture.h"
#include "ui/controls.h"
#include "ui/tree_ctrl.h"

namespace ht {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

constexpr const char* kServerDown = "无法连接分布式服务器！请检查服务器是否启动！";
constexpr const char* kNoStorageCatalog = "您所输入的数据库服务器未装有Zunro分布式数据库，无法新增记录！";

class StorageReachTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        if (IsSkipped()) return;
        SeedExportProjects([this](const std::string& s, const adodb::Params& p) { exec(s, p); },
                           [](const std::string&, const adodb::Params&) {});
        // Project 20 "分院" keeps its drawings on a server that is listed but down.
        storeProjectOn(20, catalog_->downServerName());
    }
    // What the user was told by the action, once the events it left behind
    // (a queued message among them) have run.
    Texts told() {
        QCoreApplication::processEvents();
        Texts t = driver_->MessageTexts();
        driver_->ClearMessages();
        return t;
    }
    // The rows the failed operations must leave as they were.
    Texts rows() {
        Texts out;
        for (const char* sql : {"SELECT id FROM projects ORDER BY id", "SELECT fid FROM drfiles ORDER BY fid",
                                "SELECT fid FROM drattributes ORDER BY fid", "SELECT id FROM dbconfig ORDER BY id",
                                "SELECT serverip FROM dbconfig ORDER BY id",
                                "SELECT db_sn FROM projects WHERE db_status = 1"})
            for (const std::string& v : column(sql)) out.push_back(std::string(sql) + ": " + v);
        return out;
    }

    zt::TempDir out_{"zunro-storage-reach"};
};

TEST_P(StorageReachTest, ADownStorageServerIsToldByEachOperationInItsOwnWordsOnly) {
    startAs(1);
    select(20);
    ASSERT_EQ(form().ProjectName(), "分院");
    helmapp::CMainFrame& frame = *helmapp::theApp.GetMainFrame();
    const Texts before = rows();
    const int logs = count("zunro_log");
    // An address that both engines take for a server that is not there.
    const std::string address = "127.0.0.1," + std::to_string(zt::ClosedLoopbackPort());
    bool exported = false;
    std::string report;

    struct Road {
        const char* name;
        std::function<void()> walk;
        Texts said;
    };
    const Road roads[] = {
        {"adding the server",
         [&] {
             withDialog(helmapp::ID_SERVER_LIST, "CServerListDlg", [&](ui::Dialog& list) {
                 driver_->QueueDialog("CServerEditDlg", [&](ui::Dialog& d) {
                     d.SetDlgItemText(1171, address);
                     d.SetDlgItemText(1172, "存储二");
                     driver_->Answer(ui::IDOK);
                     d.PressButton(ui::IDOK);
                     EXPECT_FALSE(d.isEnded());
                     d.PressButton(ui::IDCANCEL);
                 });
                 list.PressButton(1194);
             });
         },
         {kNoStorageCatalog}},
        {"exporting the project's drawings",
         [&] {
             withDialog(helmapp::ID_DRAWING_EXPORT, "CDrawingExportDlg", [&](ui::Dialog& d) {
                 auto& tree = *d.Item<ui::CheckTreeCtrl>(1076);
                 for (ui::HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextItemInOrder(h))
                     if (tree.GetItemText(h) == "分院") tree.UserCheck(h, true);
                 d.Item<ui::Edit>(1066)->UserType(out_.path() + "/");
                 driver_->QueueDialog("CExportReportDlg", [&](ui::Dialog& r) {
                     report = r.GetDlgItemText(1127);
                     r.PressButton(ui::IDOK);
                 });
                 driver_->Answer(ui::IDOK);
                 d.PressButton(ui::IDOK);
                 exported = true;
             });
         },
         {kServerDown}},
        {"deleting the project",
         [&] {
             driver_->Answers({ui::IDYES, ui::IDYES, ui::IDYES, ui::IDOK, ui::IDOK});
             ASSERT_TRUE(frame.UserCommand(helmapp::ID_PROJECT_DELETE));
         },
         {"确定删除项目: 分院 吗?", "该工程/项目的所有文件将被删除，确定要删除吗？", "这个项目已有文件归档，您确实要删除吗？",
          kServerDown, "数据库操作失败."}},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.name);
        driver_->ClearMessages();
        r.walk();
        EXPECT_EQ(told(), r.said);
        EXPECT_EQ(rows(), before);
        for (const auto& f : driver_->Faults()) ADD_FAILURE() << f;
    }
    EXPECT_TRUE(exported);
    EXPECT_EQ(report, std::string("本次备份符合您指定的条件的图、文档共有1个\n实际备份0个\n\n图档导出未完成：") + kServerDown + "\n");
    EXPECT_FALSE(fs::exists(out_.path() + "/分院/项目图档/建筑/远程.dxf"));
    // The deletion's attempt is in the system log; nothing else was written.
    EXPECT_EQ(column("SELECT state FROM zunro_log WHERE operate = '删除项目<分院>'"), Texts{"数据库操作失败."});
    EXPECT_EQ(count("zunro_log"), logs + 1);
    EXPECT_NE(itemOf(20), nullptr);
    EXPECT_EQ(helmapp::theApp.m_nCurProjectId, 20);

    // The catalog itself going away is still told, once, in the program's words.
    if (GetParam() != zt::EngineKind::Postgres) return;  // an embedded catalog does not go away
    const std::string name = catalog_->catalog();
    zt::Catalog::ExecOn(*zt::TestPg(), "postgres", "ALTER DATABASE \"" + name + "\" ALLOW_CONNECTIONS false");
    zt::Catalog::ExecOn(*zt::TestPg(), "postgres",
                        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name + "'");
    driver_->Answer(ui::IDOK);
    tree().GetTreeCtrl().UserClick(itemOf(10));
    EXPECT_EQ(told(), Texts{helm::kCatalogUnreachable});
    zt::Catalog::ExecOn(*zt::TestPg(), "postgres", "ALTER DATABASE \"" + name + "\" ALLOW_CONNECTIONS true");
}

ZT_INSTANTIATE_ENGINES(StorageReachTest);

}  // namespace
}  // namespace ht
