// The upkeep commands walked in the running program: the server list and its
// editor's address checks, the log dialog's deletions, the options sheet's
// emptying of the log, the backup sheet, and a project moved out and
// imported back through their dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "admin/backup_sheet.h"
#include "admin/catalog_reach.h"
#include "admin/catalogs.h"
#include "admin/project_move.h"
#include "admin/storage_servers.h"
#include "admin/sys_log_dlg.h"
#include "admin/system_settings.h"
#include "adodb/adodb.h"
#include "shell/form_view.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "testing/loopback_listener.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"
#include "win/paths.h"

namespace ht {
namespace {

using namespace helmapp;

class MaintenanceTest : public ShellTest {
protected:
    std::string lastMessage() const {
        const auto texts = driver_->MessageTexts();
        return texts.empty() ? std::string() : texts.back();
    }
    // A distributed server the editor may add, in the list's own form of a
    // port; the program then runs with the server list switched on.
    std::string addableServer() {
        EXPECT_TRUE(catalog_->addDistributedServer("10.1.1.7"));
        std::string address = catalog_->distributedServerName("10.1.1.7");
        for (auto& ch : address)
            if (ch == ':') ch = ',';
        setSetting("dbLink", "1");
        startAs(1);
        return address;
    }
    // 新增 of the server named 存储一, confirmed in the editor; before its
    // 确定, meanwhile runs.
    void addServer(ui::Dialog& list, const std::string& address, const std::function<void()>& meanwhile = {}) {
        driver_->QueueDialog("CServerEditDlg", [&](ui::Dialog& d) {
            if (meanwhile) meanwhile();
            d.SetDlgItemText(1171, address);
            d.SetDlgItemText(1172, "存储一");
            d.PressButton(ui::IDOK);
            EXPECT_TRUE(d.isEnded());
        });
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(list.PressButton(1194));
        EXPECT_EQ(lastMessage(), "新增记录成功！");
    }
    // A moved-out catalog a test made, gone with it.
    void dropCatalog(const std::string& name) {
        helm::MainServer server;
        ASSERT_TRUE(helm::ReadMainServer(server));
        EXPECT_TRUE(helm::DropCatalog(server, name));
    }
    // Finished project 5 with drawing 500 (named name) moved out by the
    // engine, after a system manager's login; the moved-out catalog's name.
    std::string movedOutProject(const std::string& name, const adodb::Bytes& drawing) {
        helm::SetSchemaDir(zt::BinDir() + "schema");
        exec("INSERT INTO projects (id, name, pstatus) VALUES (5, 'p5', 1)");
        exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (5, 0, 'p5')");
        exec("INSERT INTO drfiles (fid, name, pid, srcfid) VALUES (500, ?, 5, 0)", {name});
        exec("INSERT INTO drfilehistory (fid, version, fblob) VALUES (500, 1, ?)", {adodb::Variant::Blob(drawing)});
        startAs(1);
        std::string moved;
        EXPECT_EQ(helm::MoveOutProjects({}, moved, {5}, false), 1);
        return moved;
    }
    // Finished project 5 with 8 drawings of 1 MB each, in an embedded catalog
    // that keeps its free pages to give them back.
    void pagedProject() {
        helm::SetSchemaDir(zt::BinDir() + "schema");
        exec("INSERT INTO projects (id, name, pstatus) VALUES (5, 'p5', 1)");
        exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (5, 0, 'p5')");
        AddPagedDrawings([&](const std::string& q, const adodb::Params& v) { exec(q, v); }, 500);
        sql("PRAGMA auto_vacuum = INCREMENTAL; VACUUM;");
    }
    // The bytes of the free pages the embedded working catalog keeps.
    static long freeBytesOf(const helm::MainServer& server) { return ReadEmbeddedPages(server).freeBytes(); }
    // The import dialog run on the catalog; what it told.
    std::string importThroughDialog(const std::string& catalog,
                                    std::initializer_list<int> answers = {ui::IDYES, ui::IDOK}) {
        std::string told;
        withDialog(ID_PROJECT_IMPORT, "CProjectImportDlg", [&](ui::Dialog& d) {
            auto& list = *d.Item<ui::ComboBox>(1385);
            list.SetCurSel(list.FindStringExact(-1, catalog));
            driver_->Answers(answers);
            d.PressButton(ui::IDOK);
            told = lastMessage();
        });
        return told;
    }
    // The restore page of the backup sheet run on folder; what it told.
    std::string restoreThroughPage(const std::string& folder, std::initializer_list<int> answers = {ui::IDOK}) {
        std::string told;
        driver_->QueueDialog("CPropSheetBackup", [&](ui::Dialog& d) {
            auto& sheet = static_cast<CPropSheetBackup&>(d);
            backupField_ = sheet.m_backup.GetDlgItemText(1054);
            ASSERT_TRUE(sheet.SetActivePage(1));
            sheet.m_restore.SetDlgItemText(1054, folder);
            driver_->Answers(answers);
            sheet.m_restore.PressButton(1074);
            EXPECT_EQ(driver_->PendingAnswers(), 0u);
            told = lastMessage();
            restoreStatus_ = sheet.m_restore.GetDlgItemText(IDC_STATUS_TEXT);
            EXPECT_EQ(driver_->Messages().back().icon(), ui::MB_ICONEXCLAMATION);
            sheet.PressButton(ui::IDOK);
        });
        EXPECT_TRUE(theApp.GetMainFrame()->UserCommand(ID_DATA_BACKUP));
        return told;
    }
    // What the last walk through the sheet showed: the backup folder field
    // as the page opened and the restore's status text.
    std::string backupField_, restoreStatus_;
    static std::vector<std::string> tabTexts(ui::Dialog& sheet) {
        std::vector<std::string> out;
        if (auto* tabs = sheet.widget()->findChild<QTabBar*>())
            for (int i = 0; i < tabs->count(); ++i) out.push_back(tabs->tabText(i).toStdString());
        return out;
    }
};

TEST(ServerAddress, IpAndPortRules) {
    struct Case {
        const char* text;
        bool valid;
    };
    for (const Case& c : std::vector<Case>{{"", true},
                                           {"192.168.1.10", true},
                                           {"10.1", true},
                                           {"10", true},
                                           {"10.01.001.0", true},
                                           {"255.255.255.255", true},
                                           {"0.1.2.3", false},
                                           {"010.1.1.1", false},
                                           {"10.1.1.256", false},
                                           {"10.1.1.", false},
                                           {".10.1.1", false},
                                           {"10..1.1", false},
                                           {"10.1.1.1.1", false},
                                           {"10.1.1.1000", false},
                                           {"10.1.a.1", false},
                                           {"10.1.1.1 ", false}})
        EXPECT_EQ(helm::IsValidIp(c.text), c.valid) << c.text;
    for (const Case& c : std::vector<Case>{
             {"1433", true}, {"99999", true}, {"", false}, {"0", false}, {"01433", false}, {"14a3", false}, {"-1", false}})
        EXPECT_EQ(helm::IsValidPort(c.text), c.valid) << c.text;
}

TEST_P(MaintenanceTest, ServerEditorChecksTheAddressAndTheServerBeforeAdding) {
    const std::string address = addableServer();
    struct Case {
        std::string address, name, message;
    };
    const std::vector<Case> refused = {
        {"", "s", "IP地址不能为空！"},
        {"10.1.1.256", "s", "请输入正确的IP地址！"},
        {"10.1.1.", "s", "请输入正确的IP地址！"},
        {"010.1.1.1", "s", "请输入正确的IP地址！"},
        {"10.1.1.1,01433", "s", "请输入正确的IP地址！"},
        {"10.1.1.1,", "s", "请输入正确的IP地址！"},
        {"server.local", "s", "请输入正确的IP地址！"},
        {"10.1.1.7", "", "服务器名称不能为空！"},
        // A loopback port nobody listens on: the test reaches no other machine.
        {"127.0.0.1," + std::to_string(zt::ClosedLoopbackPort()), "s",
         "您所输入的数据库服务器未装有Zunro分布式数据库，无法新增记录！"},
    };
    withDialog(ID_SERVER_LIST, "CServerListDlg", [&](ui::Dialog& list) {
        auto& rows = *list.Item<ui::ListCtrl>(1271);
        EXPECT_EQ(rows.GetItemCount(), 0);
        driver_->QueueDialog("CServerEditDlg", [&](ui::Dialog& d) {
            EXPECT_EQ(d.GetWindowText(), "新增");
            for (const Case& c : refused) {
                d.SetDlgItemText(1171, c.address);
                d.SetDlgItemText(1172, c.name);
                driver_->Answer(ui::IDOK);
                EXPECT_TRUE(d.PressButton(ui::IDOK));
                EXPECT_FALSE(d.isEnded()) << c.address;
                EXPECT_EQ(lastMessage(), c.message) << c.address;
            }
            d.PressButton(ui::IDCANCEL);
        });
        list.PressButton(1194);
        addServer(list, address);
        ASSERT_EQ(rows.GetItemCount(), 1);
        EXPECT_EQ(rows.GetItemText(0, 0), "1");
        EXPECT_EQ(rows.GetItemText(0, 1), address);

        // The same address a second time.
        driver_->QueueDialog("CServerEditDlg", [&](ui::Dialog& d) {
            d.SetDlgItemText(1171, address);
            d.SetDlgItemText(1172, "again");
            driver_->Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            EXPECT_EQ(lastMessage(), "您所输入的数据库服务器IP地址已存在，无法新增记录！");
            d.PressButton(ui::IDCANCEL);
        });
        list.PressButton(1194);
        EXPECT_EQ(rows.GetItemCount(), 1);

        // In use by a project: no deletion; free again: deleted.
        exec("INSERT INTO projects (id, name, db_status, db_sn) VALUES (70, 'p70', 1, ?)", {address});
        rows.UserClick(0);
        driver_->Answer(ui::IDOK);
        list.PressButton(1274);
        EXPECT_EQ(lastMessage(), "该数据库服务器已存有历史数据，无法删除！");
        exec("DELETE FROM projects WHERE id = 70");
        driver_->Answer(ui::IDOK);
        list.PressButton(1274);
        EXPECT_EQ(rows.GetItemCount(), 0);
    });
    EXPECT_EQ(count("dbconfig"), 0);
}

// Another workstation adds a server while this one's editor is open: this
// one's server is stored under an id of its own. A server deleted meanwhile,
// or an insert that fails, is told, never a silent 确定.
TEST_P(MaintenanceTest, ServerEditorStoresAfterAnotherWorkstationsAddAndTellsWhyNot) {
    const std::string address = addableServer();
    withDialog(ID_SERVER_LIST, "CServerListDlg", [&](ui::Dialog& list) {
        auto& rows = *list.Item<ui::ListCtrl>(1271);
        addServer(list, address, [&] {
            exec("INSERT INTO dbconfig (id, serverip, servername, remark) VALUES (1, '10.9.9.9', '他站', '')");
        });
        EXPECT_EQ(column("SELECT servername FROM dbconfig WHERE id = 2"), std::vector<std::string>{"存储一"});
        ASSERT_EQ(rows.GetItemCount(), 1);
        EXPECT_EQ(rows.GetItemData(0), 2u);

        // An insert that fails says so and leaves the editor open.
        exec("DELETE FROM dbconfig WHERE id = 2");
        catalog().refuse("no_server", "INSERT", "dbconfig");
        driver_->QueueDialog("CServerEditDlg", [&](ui::Dialog& d) {
            d.SetDlgItemText(1171, address);
            d.SetDlgItemText(1172, "存储一");
            driver_->Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            EXPECT_FALSE(d.isEnded());
            EXPECT_EQ(lastMessage(), "新增记录失败！");
            d.PressButton(ui::IDCANCEL);
        });
        list.PressButton(1194);
        catalog().dropTrigger("no_server", "dbconfig");

        // The row the editor updates is deleted meanwhile: told, the editor
        // ends, and the list shows what is stored.
        rows.UserClick(0);
        driver_->QueueDialog("CServerEditDlg", [&](ui::Dialog& d) {
            exec("DELETE FROM dbconfig");
            d.SetDlgItemText(1172, "改名");
            driver_->Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            EXPECT_TRUE(d.isEnded());
            EXPECT_EQ(lastMessage(), helm::kRecordChanged);
        });
        list.PressButton(1211);
        EXPECT_EQ(rows.GetItemCount(), 0);
    });
    EXPECT_EQ(count("dbconfig"), 0);
}

// Two workstations on one server list: what the other stored first stays,
// this one's 更新 or 删除 of the row it no longer shows as stored is refused
// and the list then shows what is stored; an address another row has is
// refused for a changed row as for a new one, and nothing is written.
TEST_P(MaintenanceTest, ServerListKeepsAnotherWorkstationsChange) {
    setSetting("dbLink", "1");
    startAs(1);
    const dbops::ShownServer shown3{"10.0.0.3", "存储甲", "旧"};
    const std::string taken = "您所输入的数据库服务器IP地址已存在，无法修改记录！";
    struct Case {
        const char* what;
        std::function<void()> other;  // the other workstation's store, after this list was read
        int id;                       // the row this workstation changes
        const char* address;          // its 更新 of the address; nullptr: 删除
        const char* message;
        std::vector<std::string> rows;  // dbconfig afterwards, as getDbconfig's long form
        const char* dbSn;               // project 70's afterwards
    } cases[] = {
        {"the other's new address first", [&] {
             ASSERT_EQ(helm::updatedbconfigTable(false, 3, "127.0.0.2", "存储丙", "旧", nullptr, &shown3), 1);
         },
         3, "10.0.0.9", helm::kRecordChanged, {"3^127.0.0.2^存储丙^旧", "4^10.0.0.4^存储乙^"}, "127.0.0.2"},
        {"删除 after the other's rename",
         [&] { exec("UPDATE dbconfig SET servername = '存储丁' WHERE id = 4"); },
         4, nullptr, helm::kRecordChanged, {"3^10.0.0.3^存储甲^旧", "4^10.0.0.4^存储丁^"}, "10.0.0.3"},
        {"another row's address", [] {}, 4, "10.0.0.3", taken.c_str(),
         {"3^10.0.0.3^存储甲^旧", "4^10.0.0.4^存储乙^"}, "10.0.0.3"},
        {"an address the other added meanwhile",
         [&] { exec("INSERT INTO dbconfig (id, serverip, servername, remark) VALUES (5, '10.0.0.7', '他站', '')"); },
         4, "10.0.0.7", taken.c_str(), {"3^10.0.0.3^存储甲^旧", "4^10.0.0.4^存储乙^", "5^10.0.0.7^他站^"},
         "10.0.0.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seedStorageServers();
        exec("INSERT INTO projects (id, name, db_status, db_sn) VALUES (70, 'p70', 1, '10.0.0.3')");
        driver_->ClearMessages();
        withDialog(ID_SERVER_LIST, "CServerListDlg", [&](ui::Dialog& list) {
            auto& rows = *list.Item<ui::ListCtrl>(1271);
            c.other();
            int at = -1;
            for (int r = 0; r < rows.GetItemCount(); ++r)
                if (int(rows.GetItemData(r)) == c.id) at = r;
            ASSERT_GE(at, 0);
            rows.UserClick(at);
            // 删除's question, then the refusal.
            driver_->Answers({ui::IDOK, ui::IDOK});
            if (c.address) {
                driver_->QueueDialog("CServerEditDlg", [&](ui::Dialog& d) {
                    d.SetDlgItemText(1171, c.address);
                    d.PressButton(ui::IDOK);
                    // An address refused leaves the editor open; a row changed ends it.
                    if (!d.isEnded()) d.PressButton(ui::IDCANCEL);
                });
                ASSERT_TRUE(list.PressButton(1211));
            } else {
                ASSERT_TRUE(list.PressButton(1274));
            }
            EXPECT_EQ(lastMessage(), c.message);
            // After a row changed elsewhere the list shows what is stored.
            if (c.message == std::string(helm::kRecordChanged)) {
                std::vector<std::string> shown;
                for (int r = 0; r < rows.GetItemCount(); ++r)
                    shown.push_back(std::to_string(rows.GetItemData(r)) + "^" + rows.GetItemText(r, 1) + "^" +
                                    rows.GetItemText(r, 2) + "^" + rows.GetItemText(r, 3));
                EXPECT_EQ(shown, c.rows);
            }
        });
        driver_->ClearAnswers();
        std::vector<std::string> stored;
        ASSERT_EQ(helm::getDbconfig(stored, true), 1);
        EXPECT_EQ(stored, c.rows);
        EXPECT_EQ(column("SELECT db_sn FROM projects WHERE id = 70"), std::vector<std::string>{c.dbSn});
    }
}

TEST_P(MaintenanceTest, LogDialogDeletesChosenRowsOrTheWholeLogOfItsKind) {
    addUser(40, "reader", "pw", "只读", {1, 40});
    addUser(41, "keeper", "pw", "管理", {1, 40, 77});
    int id = 0;
    for (auto [type, proj] : std::vector<std::pair<int, std::string>>{
             {0, ""}, {0, ""}, {0, ""}, {1, "p1"}, {1, "p1"}, {1, "p2"}, {2, ""}})
        exec("INSERT INTO zunro_log (id, operator_name, operate, state, type, projname) VALUES (?, 'u', ?, '成功', ?, ?)",
             {++id, "op" + std::to_string(id), type, proj});
    startAs(40);
    withDialog(ID_SYSTEM_LOG, "CSysLogDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "系统日志");
        EXPECT_EQ(d.Item<ui::ListCtrl>(1039)->GetItemCount(), 3);
        EXPECT_FALSE(d.GetDlgItem(1040)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(1041)->IsWindowEnabled());
        d.PressButton(ui::IDOK);
    });
    helm::g_sysSettings.m_nUserId = 41;
    withDialog(ID_SYSTEM_LOG, "CSysLogDlg", [&](ui::Dialog& d) {
        auto& list = *d.Item<ui::ListCtrl>(1039);
        list.SetItemSelected(0);
        list.SetItemSelected(2);
        catalog().refuse("no_log_delete", "DELETE", "zunro_log");
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(1041));
        EXPECT_EQ(lastMessage(), "删除失败!");
        EXPECT_EQ(list.GetItemCount(), 3);
        EXPECT_EQ(count("zunro_log", "type = 0"), 3);
        catalog().dropTrigger("no_log_delete", "zunro_log");
        ASSERT_TRUE(d.PressButton(1041));
        EXPECT_EQ(column("SELECT id FROM zunro_log WHERE type = 0"), (std::vector<std::string>{"2"}));
        ASSERT_EQ(list.GetItemCount(), 1);
        EXPECT_EQ(list.GetItemText(0, 1), "op2");
        // Rows written meanwhile by others show after the next delete.
        exec("INSERT INTO zunro_log (id, operator_name, operate, type) VALUES (20, 'w', 'other', 0)");
        driver_->Answer(ui::IDNO);
        d.PressButton(1040);
        EXPECT_EQ(lastMessage(), "您确实要删除全部日志吗?");
        EXPECT_EQ(count("zunro_log", "type = 0"), 2);
        driver_->Answer(ui::IDYES);
        d.PressButton(1040);
        EXPECT_EQ(list.GetItemCount(), 0);
        driver_->ClearMessages();
        d.PressButton(1040);  // an empty list asks nothing
        EXPECT_TRUE(driver_->MessageTexts().empty());
        d.PressButton(ui::IDOK);
    });
    EXPECT_EQ(count("zunro_log", "type = 0"), 0);
    EXPECT_EQ(count("zunro_log"), 4);

    // The project log of one project, deleted whole by one who may.
    addUser(42, "proj", "pw", "项目", {1, 41});
    helm::g_sysSettings.m_nUserId = 42;
    CSysLogDlg dlg(nullptr, kProjectLogKind, "p1");
    driver_->QueueDialog("CSysLogDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "项目日志<项目名称:p1>");
        EXPECT_EQ(d.Item<ui::ListCtrl>(1039)->GetItemCount(), 2);
        driver_->Answer(ui::IDYES);
        d.PressButton(1040);
        d.PressButton(ui::IDOK);
    });
    dlg.DoModal();
    EXPECT_EQ(column("SELECT projname FROM zunro_log WHERE type = 1"), (std::vector<std::string>{"p2"}));
    EXPECT_EQ(count("zunro_log", "type = 2"), 1);
}

TEST_P(MaintenanceTest, OptionsShowTheValuesInForceAndEmptyTheLogOnlyForOneWhoMayDeleteEveryLog) {
    setSetting("Task Notify Freq", "10");
    addUser(50, "partial", "pw", "部分", {1, 42, 77, 41});  // lacks 201
    exec("INSERT INTO zunro_log (id, operator_name, operate, type) VALUES (1, 'u', 'x', 0), (2, 'u', 'y', 2)");
    startAs(50);
    withDialog(ID_SYSTEM_OPTION, "CPropSheetOption", [&](ui::Dialog& sheet) {
        auto& page = *static_cast<ui::PropertySheet&>(sheet).GetPage(0);
        EXPECT_EQ(page.GetDlgItemText(1064), "30");
        // Each pair of arrows sits at the right of its field, on its row.
        for (auto [field, arrows] : {std::pair{1064, 1062}, {1052, 1051}, {1065, 1063}}) {
            const QRect f = page.GetDlgItem(field)->widget()->geometry(), a = page.GetDlgItem(arrows)->widget()->geometry();
            EXPECT_GE(a.left(), f.right()) << arrows;
            EXPECT_TRUE(a.top() < f.bottom() && a.bottom() > f.top()) << arrows;
        }
        EXPECT_FALSE(page.GetDlgItem(1044)->IsWindowEnabled());
        page.SetDlgItemText(1052, "400");  // out of range: nothing is stored
        driver_->Answer(ui::IDOK);
        sheet.PressButton(ui::IDOK);
        EXPECT_FALSE(sheet.isEnded());
        page.SetDlgItemText(1052, "15");
        page.CheckDlgButton(1213, 1);
        sheet.PressButton(ui::IDOK);
        EXPECT_TRUE(sheet.isEnded());
    });
    // The frequency shown as 30 was not changed: the stored value stays.
    EXPECT_EQ(column("SELECT zusys_value FROM setupdesk WHERE zusys_name = 'Task Notify Freq'"),
              (std::vector<std::string>{"10"}));
    EXPECT_EQ(column("SELECT zusys_value FROM setupdesk WHERE zusys_name = 'LogFile MaxSize'"),
              (std::vector<std::string>{"15"}));
    EXPECT_EQ(helm::g_sysSettings.m_nLogResponse, 1);
    EXPECT_EQ(count("zunro_log"), 2);

    helm::g_sysSettings.m_nUserId = 1;  // a system manager
    helm::g_sysSettings.m_strUserName = "系统管理员";
    withDialog(ID_SYSTEM_OPTION, "CPropSheetOption", [&](ui::Dialog& sheet) {
        auto& page = *static_cast<ui::PropertySheet&>(sheet).GetPage(0);
        ASSERT_TRUE(page.PressButton(1044));
        EXPECT_FALSE(page.GetDlgItem(1044)->IsWindowEnabled());
    });  // cancelled: the log stays emptied
    EXPECT_EQ(column("SELECT operate FROM zunro_log"), (std::vector<std::string>{"清除日志"}));

    // No log at all: nothing is written from then on.
    withDialog(ID_SYSTEM_OPTION, "CPropSheetOption", [&](ui::Dialog& sheet) {
        static_cast<ui::PropertySheet&>(sheet).GetPage(0)->CheckDlgButton(1047, 1);
        sheet.PressButton(ui::IDOK);
    });
    EXPECT_EQ(helm::g_sysSettings.m_nLogResponse, 2);
    helm::g_sysSettings.WriteSysLog("系统管理员", "登录", "成功");
    EXPECT_EQ(count("zunro_log"), 1);
}

TEST_P(MaintenanceTest, BackupSheetBacksUpAndRestoresWithItsProgress) {
    helm::SetSchemaDir(zt::BinDir() + "schema");
    zt::TempDir dir;
    const std::string store = dir.path() + "/store";
    std::filesystem::create_directories(store + "/Files");
    exec("INSERT INTO pathtab (pathid, cwdpath, zu_type) VALUES (3, ?, 0)", {store});
    for (int fid = 1; fid <= 20; ++fid) {
        exec("INSERT INTO drfiles (fid, pid, lastversion, fileext) VALUES (?, 1, 1, 'dxf')", {fid});
        zt::WriteFile(store + "/Files/F" + std::to_string(fid) + "_1.dxf", "d" + std::to_string(fid));
    }
    startAs(1);
    const std::string folder = dir.path() + "/backup/new";  // made by the page
    driver_->QueueDialog("CPropSheetBackup", [&](ui::Dialog& d) {
        auto& sheet = static_cast<CPropSheetBackup&>(d);
        EXPECT_EQ(sheet.GetWindowText(), "数据备份与还原");
        EXPECT_EQ(tabTexts(sheet), (std::vector<std::string>{"备份", "还原"}));
        EXPECT_EQ(sheet.GetDlgItemText(ui::IDOK), "关闭");
        auto& page = sheet.m_backup;
        EXPECT_EQ(page.GetDlgItemText(IDC_STATUS_TEXT), "尚未进行");
        page.SetDlgItemText(1054, folder + "\\");
        page.CheckRadioButton(1072, 1073, 1073);
        ASSERT_TRUE(page.PressButton(1070));
        EXPECT_EQ(page.GetDlgItemText(IDC_STATUS_TEXT), "本次备份已完成!");
        EXPECT_EQ(page.Item<ui::ProgressCtrl>(IDC_STATUS_PROGRESS)->GetPos(), 100);

        std::filesystem::remove(store + "/Files/F5_1.dxf");
        ASSERT_TRUE(sheet.SetActivePage(1));
        auto& restore = sheet.m_restore;
        restore.SetDlgItemText(1054, dir.path() + "/nothing");
        driver_->Answer(ui::IDOK);
        restore.PressButton(1074);
        EXPECT_EQ(lastMessage(), "您指定的备份目录没有备份标志,无法进行还原!");
        EXPECT_EQ(tabTexts(sheet), (std::vector<std::string>{"备份", "还原"}));
        restore.SetDlgItemText(1054, folder);
        driver_->Answer(ui::IDOK);
        restore.PressButton(1074);
        // The catalog and the one drawing that was missing.
        EXPECT_EQ(lastMessage(), "已成功还原,请重新运行本系统!\n本次还原共恢复了2个文件!");
        EXPECT_EQ(restore.Item<ui::ProgressCtrl>(IDC_STATUS_PROGRESS)->GetPos(), 100);
        sheet.PressButton(ui::IDOK);
    });
    ASSERT_TRUE(theApp.GetMainFrame()->UserCommand(ID_DATA_BACKUP));
    EXPECT_EQ(zt::ReadFile(store + "/Files/F5_1.dxf"), "d5");
    EXPECT_EQ(zt::ReadFile(folder + "/Backup.dat").rfind("原系统文件名(包括系统路径)\t", 0), 0u);
    // The catalog came back as it was backed up, with the restore's own entry after.
    EXPECT_EQ(count("zunro_log", "operate = '执行系统备份'"), 0);
    EXPECT_EQ(count("zunro_log", "operate = '执行系统还原' AND state = '成功'"), 1);
}

// A backup whose catalog holds no system manager: the restore page says
// what it refused and why, and the live catalog keeps its users.
TEST_P(MaintenanceTest, TheRestorePageTellsWhatItRefusedAndWhy) {
    helm::SetSchemaDir(zt::BinDir() + "schema");
    zt::TempDir dir;
    const std::string folder = dir.path() + "/backup";
    startAs(1);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(helm::g_sysSettings.Backup(folder.c_str(), true, nullptr, {}).ok());
    {
        helm::MainServer server, copy;
        ASSERT_TRUE(helm::ReadMainServer(server));
        copy = server;
        copy.source = "sqlite:" + folder + "/Database";
        auto c = helm::OpenCatalog(copy, server.catalog);
        c->Execute("DELETE FROM users");
        c->Close();
        adodb::DrainPool();
    }
    // Without its list, once the restore is confirmed, the catalog's own checks refuse it.
    std::filesystem::remove(folder + "/Backup.list");
    const auto users = column("SELECT userid FROM users ORDER BY userid");
    helm::g_sysSettings.m_strAutoBackupDir = "/";  // as an empty setting is saved
    EXPECT_EQ(restoreThroughPage(folder, {ui::IDYES, ui::IDOK}),
              "还原未能全部完成!\n本次还原共恢复了0个文件!\n"
              "备份的数据库文件中没有系统管理员用户,还原后将无人能够登录,没有还原数据库!"
              "\n该备份没有文件清单,还原的文件未经校验。");
    EXPECT_EQ(backupField_, "");
    // Not "done" beside the refusal.
    EXPECT_EQ(restoreStatus_, "还原未能全部完成!");
    EXPECT_EQ(column("SELECT userid FROM users ORDER BY userid"), users);
    EXPECT_EQ(count("zunro_log", "operate = '执行系统还原' AND state = '失败'"), 1);
}

// What a backup killed on its way left, found from the catalog by whoever
// opens the sheet next, whichever machine and user ran it: its copy, the
// journals and the lock file beside it, its note. A backup still at work
// (here or on another machine) holds its lock and keeps its copy.
TEST_P(MaintenanceTest, AKilledBackupsCopyIsRemovedWhenTheSheetOpensNext) {
    zt::TempDir dir;
    const std::string folder = dir.path() + "/elsewhere/Database";
    std::filesystem::create_directories(folder);
    helm::MainServer server;
    ASSERT_TRUE(helm::ReadMainServer(server));
    const std::string part = server.catalog + "_part";
    const std::string file = folder + "/" + part + ".sqlite";
    startAs(1);
    auto openSheet = [&] {
        driver_->QueueDialog("CPropSheetBackup", [&](ui::Dialog& d) { d.PressButton(ui::IDOK); });
        ASSERT_TRUE(theApp.GetMainFrame()->UserCommand(ID_DATA_BACKUP));
    };
    auto notes = [&] { return count("setupdesk", "zusys_name LIKE 'zunro_backup %'"); };
    // The state a copy is in while a process fills it: that process stays
    // until told to go, and is then killed.
    auto backupAtWork = [&](int& toChild, pid_t& child) {
        int ready[2], go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        adodb::DrainPool();
        child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            helm::NoteBackupCopy(folder, part);
            zt::WriteFile(file, std::string(1 << 16, 'x'));
            char c = 0;
            if (::write(ready[1], "r", 1) != 1 || ::read(go[0], &c, 1) != 1) _exit(3);
            std::raise(SIGKILL);
            _exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        toChild = go[1];
    };
    auto killed = [&](int toChild, pid_t child) {
        EXPECT_EQ(::write(toChild, "g", 1), 1);
        ::close(toChild);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
    };

    struct Case {
        const char* what;
        bool otherMachine;  // the note names another machine (and user), as the catalog shows it there
        bool renamed;       // killed after its copy took its name: only its journal is left
    } cases[] = {
        {"killed here", false, false},
        {"killed on another machine", true, false},
        {"killed after its rename", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int toChild = -1;
        pid_t child = -1;
        backupAtWork(toChild, child);
        ASSERT_EQ(notes(), 1);
        if (c.otherMachine) exec("UPDATE setupdesk SET zusys_name = 'zunro_backup drafting-pc-3 4242' WHERE zusys_name LIKE 'zunro_backup %'");
        openSheet();
        EXPECT_TRUE(std::filesystem::exists(file)) << "a backup at work lost its copy";
        EXPECT_EQ(notes(), 1);
        if (c.renamed) {
            std::filesystem::rename(file, folder + "/" + server.catalog + ".sqlite");
            zt::WriteFile(file + "-wal", "wal");
        }
        killed(toChild, child);
        openSheet();
        for (const char* left : {"", "-wal", ".run"})
            EXPECT_FALSE(std::filesystem::exists(file + left)) << left;
        EXPECT_EQ(notes(), 0);
    }
}

TEST_P(MaintenanceTest, ABackupWithAFailedCopyIsReportedAsAFailure) {
    helm::SetSchemaDir(zt::BinDir() + "schema");
    zt::TempDir dir;
    const std::string store = dir.path() + "/store", folder = dir.path() + "/backup";
    std::filesystem::create_directories(store + "/Files");
    exec("INSERT INTO pathtab (pathid, cwdpath, zu_type) VALUES (3, ?, 0)", {store});
    exec("INSERT INTO drfiles (fid, pid, lastversion, fileext) VALUES (1, 1, 1, 'dxf'), (2, 1, 1, 'dxf')");
    zt::WriteFile(store + "/Files/F1_1.dxf", "one");
    zt::WriteFile(store + "/Files/F2_1.dxf", "two");
    // A folder where the copy of drawing 2 should go: that copy fails.
    std::filesystem::create_directories(folder + "/3/Files/F2_1.dxf");
    const helm::BackupResult r = helm::g_sysSettings.Backup(folder.c_str(), false, nullptr, {});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.failed, (std::vector<std::string>{store + "/Files/F2_1.dxf"}));
    EXPECT_EQ(zt::ReadFile(folder + "/3/Files/F1_1.dxf"), "one");

    addUser(60, "clerk", "pw", "职员", {1});
    startAs(60);
    EXPECT_FALSE(theApp.GetMainFrame()->UserCommand(ID_DATA_BACKUP));  // a system manager's command
    helm::g_sysSettings.m_nUserId = 1;
    helm::g_sysSettings.m_strUserName = "系统管理员";
    driver_->QueueDialog("CPropSheetBackup", [&](ui::Dialog& d) {
        auto& page = static_cast<CPropSheetBackup&>(d).m_backup;
        page.SetDlgItemText(1054, folder);
        driver_->Answer(ui::IDOK);
        page.PressButton(1070);
        EXPECT_NE(page.GetDlgItemText(IDC_STATUS_TEXT), "本次备份已完成!");
        EXPECT_EQ(lastMessage(), "以下文件备份失败:\n" + store + "/Files/F2_1.dxf");
        d.PressButton(ui::IDOK);
    });
    theApp.GetMainFrame()->OnDataBackup();
    EXPECT_EQ(count("zunro_log", "operate = '执行系统备份' AND state = '失败'"), 1);

    // A catalog that could not be copied: the page says why.
    const std::string blocked = dir.path() + "/blocked";
    std::filesystem::create_directories(blocked);
    zt::WriteFile(blocked + "/Database", "a file where the folder goes");
    driver_->QueueDialog("CPropSheetBackup", [&](ui::Dialog& d) {
        auto& page = static_cast<CPropSheetBackup&>(d).m_backup;
        page.SetDlgItemText(1054, blocked);
        page.CheckRadioButton(1072, 1073, 1072);
        driver_->Answer(ui::IDOK);
        page.PressButton(1070);
        EXPECT_NE(lastMessage().find("\n数据库没有备份:cannot make the folder " + blocked + "/Database/"),
                  std::string::npos)
            << lastMessage();
        d.PressButton(ui::IDOK);
    });
    theApp.GetMainFrame()->OnDataBackup();
}

TEST_P(MaintenanceTest, WithoutAFinishedProjectTheMoveOutListsNothing) {
    exec("INSERT INTO projects (id, name, pstatus) VALUES (6, 'p6', 0)");
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (6, 0, 'p6')");
    startAs(1);
    withDialog(ID_MOVE_OUT, "CMoveOutDlg", [&](ui::Dialog& d) {
        auto& tree = *d.Item<ui::CheckTreeCtrl>(1076);
        EXPECT_FALSE(tree.GetRootItem());
        EXPECT_EQ(tree.GetCount(), 0u);
        driver_->Answer(ui::IDOK);
        d.PressButton(ui::IDOK);
        EXPECT_EQ(lastMessage(), "请选择至少一个项目!");
    });
    EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 6", 1), (std::vector<std::string>{"NULL"}));
}

TEST_P(MaintenanceTest, AFinishedProjectMovesOutAndComesBackThroughTheDialogs) {
    helm::SetSchemaDir(zt::BinDir() + "schema");
    exec("INSERT INTO projects (id, name, pstatus) VALUES (5, 'p5', 1), (6, 'p6', 0)");
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (5, 0, 'p5'), (6, 0, 'p6')");
    exec("INSERT INTO drfiles (fid, pid, srcfid) VALUES (500, 5, 0)");
    exec("INSERT INTO drfilehistory (fid, version, fblob) VALUES (500, 1, ?)",
         {adodb::Variant::Blob(adodb::Bytes{1, 2, 3})});
    startAs(1);
    std::string moved;
    // Work queued for the event loop (a timer's, a box another failure
    // posted) waits until the run is over: none of it runs in its middle.
    bool queuedRan = false;
    withDialog(ID_MOVE_OUT, "CMoveOutDlg", [&](ui::Dialog& d) {
        auto& tree = *d.Item<ui::CheckTreeCtrl>(1076);
        const ui::HTREEITEM root = tree.GetRootItem();
        ASSERT_TRUE(root);
        EXPECT_EQ(tree.GetItemText(root), "项目名称");
        const ui::HTREEITEM p5 = tree.GetChildItem(root);
        ASSERT_TRUE(p5);
        EXPECT_EQ(tree.GetItemText(p5), "p5");
        EXPECT_FALSE(tree.GetNextSiblingItem(p5));  // only finished projects
        tree.SetCheck(root, false);
        driver_->Answer(ui::IDOK);
        d.PressButton(ui::IDOK);
        EXPECT_EQ(lastMessage(), "请选择至少一个项目!");
        tree.SetCheck(p5, true);
        d.CheckDlgButton(1131, 0);
        driver_->Answer(ui::IDOK);
        QMetaObject::invokeMethod(qApp, [&] { queuedRan = true; }, Qt::QueuedConnection);
        d.PressButton(ui::IDOK);
        EXPECT_FALSE(queuedRan) << "an event was let in during the move-out";
        QCoreApplication::processEvents();
        EXPECT_TRUE(queuedRan);
        const std::string m = lastMessage();
        ASSERT_EQ(m.rfind("所选项目成功备份至新数据库: ", 0), 0u) << m;
        moved = m.substr(std::string("所选项目成功备份至新数据库: ").size());
        moved.pop_back();  // the closing '!'
        driver_->Answers({ui::IDOK, ui::IDOK});
        d.PressButton(ui::IDOK);
        EXPECT_EQ(driver_->MessageTexts().end()[-2], "项目'p5'已经移出至" + moved + "!");
        EXPECT_EQ(lastMessage(), "请选择至少一个项目!");
    });
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(CMainFrame::GetProjectFormView()->m_nQueryKind, 8);  // the view's query kind is back
    EXPECT_EQ(row("SELECT md_status, md_sn FROM projects WHERE id = 5", 2), (std::vector<std::string>{"1", moved}));
    EXPECT_EQ(count("drfilehistory", "fblob IS NULL"), 1);

    withDialog(ID_PROJECT_IMPORT, "CProjectImportDlg", [&](ui::Dialog& d) {
        auto& list = *d.Item<ui::ComboBox>(1385);
        EXPECT_GE(list.FindStringExact(-1, moved), 0);
        list.SetCurSel(list.FindStringExact(-1, catalog_->catalog()));
        driver_->Answer(ui::IDOK);
        d.PressButton(ui::IDOK);
        EXPECT_EQ(lastMessage(), "不能从本数据库导入!");
        list.SetCurSel(list.FindStringExact(-1, moved));
        driver_->Answers({ui::IDYES, ui::IDOK});
        d.PressButton(ui::IDOK);
        EXPECT_EQ(lastMessage(), "所选项目成功还原至当前数据库!");
    });
    EXPECT_EQ(row("SELECT md_status, md_sn FROM projects WHERE id = 5", 2),
              (std::vector<std::string>{"NULL", "NULL"}));
    EXPECT_EQ(count("drfilehistory", "fblob IS NOT NULL"), 1);
    dropCatalog(moved);
}

// A finished project whose drawing files a storage server keeps, chosen in
// the move-out dialog: the box says why and names the server, and nothing is
// moved (its mark, its contents and the list of catalogs as before).
TEST_P(MaintenanceTest, AProjectOnAStorageServerIsRefusedByTheMoveOutDialogWithItsServer) {
    helm::SetSchemaDir(zt::BinDir() + "schema");
    exec("INSERT INTO projects (id, name, pstatus, db_status, db_sn) VALUES (5, 'p5', 1, 1, '10.0.0.7')");
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (5, 0, 'p5')");
    exec("INSERT INTO drfiles (fid, pid, srcfid) VALUES (500, 5, 0)");
    exec("INSERT INTO drfilehistory (fid, version, fblob) VALUES (500, 1, ?)",
         {adodb::Variant::Blob(adodb::Bytes{1, 2, 3})});
    startAs(1);
    withDialog(ID_MOVE_OUT, "CMoveOutDlg", [&](ui::Dialog& d) {
        auto& tree = *d.Item<ui::CheckTreeCtrl>(1076);
        const ui::HTREEITEM root = tree.GetRootItem();
        ASSERT_TRUE(root);
        const ui::HTREEITEM p5 = tree.GetChildItem(root);
        ASSERT_TRUE(p5);
        tree.SetCheck(p5, true);
        d.CheckDlgButton(1131, 0);
        driver_->Answer(ui::IDOK);
        d.PressButton(ui::IDOK);
        EXPECT_EQ(lastMessage(), "项目备份失败!\n项目'p5'的图档存放在分布式服务器10.0.0.7上,"
                                 "移出只能复制本数据库中的图档,没有移出任何项目。");
        d.PressButton(ui::IDCANCEL);
    });
    EXPECT_EQ(row("SELECT md_status, md_sn FROM projects WHERE id = 5", 2), (std::vector<std::string>{"NULL", "NULL"}));
    EXPECT_EQ(count("drfilehistory", "fblob IS NOT NULL"), 1);
}

// Two finished projects moved out through the dialog in one second, one
// after the other: each run's copy has a name of its own, and both come
// back whole through the import dialog.
TEST_P(MaintenanceTest, TwoMoveOutsOfOneSecondThroughTheDialogBothComeBack) {
    helm::SetSchemaDir(zt::BinDir() + "schema");
    exec("INSERT INTO projects (id, name, pstatus) VALUES (5, 'p5', 1), (6, 'p6', 1)");
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (5, 0, 'p5'), (6, 0, 'p6')");
    std::map<int, adodb::Variant> contents;
    for (int p : {5, 6}) {
        const auto bytes = DrawingBytes(p, 5000);
        contents[p] = adodb::Variant::Blob(adodb::Bytes(bytes.begin(), bytes.end()));
        exec("INSERT INTO drfiles (fid, pid, srcfid) VALUES (?, ?, 0)", {p * 100, p});
        exec("INSERT INTO drfilehistory (fid, version, fblob) VALUES (?, 1, ?)", {p * 100, contents[p]});
    }
    startAs(1);
    const HeldRunClock clock;
    std::map<int, std::string> moved;
    withDialog(ID_MOVE_OUT, "CMoveOutDlg", [&](ui::Dialog& d) {
        auto& tree = *d.Item<ui::CheckTreeCtrl>(1076);
        const ui::HTREEITEM root = tree.GetRootItem();
        ASSERT_TRUE(root);
        tree.SetCheck(root, false);
        d.CheckDlgButton(1131, 0);
        for (ui::HTREEITEM item = tree.GetChildItem(root); item; item = tree.GetNextSiblingItem(item)) {
            const int id = static_cast<int>(tree.GetItemData(item));
            for (ui::HTREEITEM other = tree.GetChildItem(root); other; other = tree.GetNextSiblingItem(other))
                tree.SetCheck(other, other == item);
            driver_->Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            const std::string m = lastMessage();
            const std::string lead = "所选项目成功备份至新数据库: ";
            ASSERT_EQ(m.rfind(lead, 0), 0u) << m;
            moved[id] = m.substr(lead.size(), m.size() - lead.size() - 1);
        }
    });
    ASSERT_EQ(moved.size(), 2u);
    const std::string base = helm::MovedOutCatalogName(
        catalog_->catalog(), win::DateTime::FromTimeT(std::chrono::system_clock::to_time_t(clock.now())));
    EXPECT_EQ((std::set<std::string>{moved[5], moved[6]}), (std::set<std::string>{base, base + "_2"}));
    for (int p : {5, 6})
        EXPECT_EQ(row("SELECT md_status, md_sn FROM projects WHERE id = ?", 2, {p}),
                  (std::vector<std::string>{"1", moved[p]}));
    EXPECT_EQ(count("drfilehistory", "fblob IS NULL"), 2);
    for (int p : {5, 6}) EXPECT_EQ(importThroughDialog(moved[p]), "所选项目成功还原至当前数据库!") << p;
    for (int p : {5, 6}) {
        EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = ?", 1, {p}), std::vector<std::string>{"NULL"});
        EXPECT_EQ(count("drfilehistory", "fid = ? AND fblob = ?", {p * 100, contents[p]}), 1) << p;
        dropCatalog(moved[p]);
    }
}

// A version checked in to a moved-out project by SQL, as an older program
// does: the import through the dialog brings the moved-out content back,
// keeps the version, named by its drawing, and says what it kept.
TEST_P(MaintenanceTest, AnImportOfAProjectWrittenToSinceKeepsTheWriteAndSaysSo) {
    const auto drawing = DrawingBytes(4, 4000);
    const adodb::Variant bytes = adodb::Variant::Blob(adodb::Bytes(drawing.begin(), drawing.end()));
    const std::string moved = movedOutProject("D4", adodb::Bytes(drawing.begin(), drawing.end()));
    ASSERT_FALSE(moved.empty());
    const auto other = DrawingBytes(5, 4100);
    execUnfrozen("INSERT INTO drfilehistory (fid, version, fblob) VALUES (500, 2, ?)",
         {adodb::Variant::Blob(adodb::Bytes(other.begin(), other.end()))});
    execUnfrozen("UPDATE drfiles SET lastversion = 2 WHERE fid = 500");
    EXPECT_EQ(importThroughDialog(moved), "所选项目成功还原至当前数据库!"
                                          "\n这些项目移出后新写入或改动的记录已原样保留(drfilehistory 1行、drfiles 1行)。");
    EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 5", 1), (std::vector<std::string>{"NULL"}));
    EXPECT_EQ(row("SELECT f.lastversion, length(h.fblob) FROM drfiles f JOIN drfilehistory h ON h.fid = f.fid AND "
                  "h.version = f.lastversion WHERE f.fid = 500",
                  2),
              (std::vector<std::string>{"2", "4100"}));
    EXPECT_EQ(count("drfilehistory", "fid = 500 AND version = 1 AND fblob = ?", {bytes}), 1);
    dropCatalog(moved);
}

// A content rewritten since the move-out (by an older program, by SQL) is
// no dead end: the dialog names it and offers to keep it; 否 imports
// nothing, 是 keeps it as written and brings the rest back.
TEST_P(MaintenanceTest, AContentRewrittenSinceTheMoveOutCanBeKeptFromTheDialog) {
    const auto drawing = DrawingBytes(4, 4000);
    const std::string moved = movedOutProject("D4", adodb::Bytes(drawing.begin(), drawing.end()));
    ASSERT_FALSE(moved.empty());
    const auto rewritten = DrawingBytes(7, 4200);
    const adodb::Variant kept = adodb::Variant::Blob(adodb::Bytes(rewritten.begin(), rewritten.end()));
    execUnfrozen("UPDATE drfilehistory SET fblob = ? WHERE fid = 500 AND version = 1", {kept});
    const std::string question = importThroughDialog(moved, {ui::IDYES, ui::IDNO});
    EXPECT_EQ(question.rfind("项目还原失败!\n", 0), 0u) << question;
    EXPECT_NE(question.find("drfilehistory(fid=500, version=1)"), std::string::npos) << question;
    EXPECT_NE(question.find("是否保留这些行现在的内容,导入其余内容?"), std::string::npos) << question;
    EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 5", 1), (std::vector<std::string>{"1"}));

    EXPECT_EQ(importThroughDialog(moved, {ui::IDYES, ui::IDYES, ui::IDOK}).rfind("所选项目成功还原至当前数据库!", 0), 0u);
    EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 5", 1), (std::vector<std::string>{"NULL"}));
    EXPECT_EQ(count("drfilehistory", "fid = 500 AND version = 1 AND fblob = ?", {kept}), 1);
    dropCatalog(moved);
}

// Runs killed on their way are named when the dialogs open next and
// settled: a move-out killed after its commit is finished (its copy named),
// an import killed while it filled the contents is finished.
TEST_P(MaintenanceTest, KilledRunsAreNamedAndFinishedWhenTheDialogsOpen) {
    const auto drawing = DrawingBytes(6, 4000);
    helm::SetSchemaDir(zt::BinDir() + "schema");
    exec("INSERT INTO projects (id, name, pstatus) VALUES (5, 'p5', 1)");
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (5, 0, 'p5')");
    exec("INSERT INTO drfiles (fid, name, pid, srcfid) VALUES (500, 'D6', 5, 0)");
    exec("INSERT INTO drfilehistory (fid, version, fblob) VALUES (500, 1, ?)",
         {adodb::Variant::Blob(adodb::Bytes(drawing.begin(), drawing.end()))});
    startAs(1);
    ASSERT_TRUE(WIFSIGNALED(KilledMoveOutAfterCommit({5})));
    const std::string moved = row("SELECT md_sn FROM projects WHERE id = 5", 1).at(0);
    driver_->ClearMessages();
    driver_->Answers({ui::IDOK});
    withDialog(ID_MOVE_OUT, "CMoveOutDlg", [&](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"上次未完成的项目移出(数据库" + moved + ")已完成。"});

    ASSERT_TRUE(WIFSIGNALED(KilledImport(moved, 5)));
    EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 5", 1), (std::vector<std::string>{"1"}));
    driver_->ClearMessages();
    driver_->Answers({ui::IDOK});
    withDialog(ID_PROJECT_IMPORT, "CProjectImportDlg", [&](ui::Dialog& d) {
        auto& list = *d.Item<ui::ComboBox>(1385);
        EXPECT_GE(list.FindStringExact(-1, moved), 0);
        d.PressButton(ui::IDCANCEL);
    });
    EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"上次未完成的项目导入(数据库" + moved + ")已完成。"});
    EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 5", 1), (std::vector<std::string>{"NULL"}));
    EXPECT_EQ(count("drfilehistory", "fid = 500 AND fblob = ?",
                    {adodb::Variant::Blob(adodb::Bytes(drawing.begin(), drawing.end()))}),
              1);
    dropCatalog(moved);
}

// An import killed on another machine (its note names that machine). While
// its note was renewed lately the dialog asks, naming the machine and the
// run's start: No leaves it, and an import of that source says where it
// runs; Yes finishes it. A note gone stale is settled without asking, and
// the import after it succeeds.
TEST_P(MaintenanceTest, AnImportKilledOnAnotherMachineIsNamedAndSettledOnConfirmation) {
    const auto drawing = DrawingBytes(7, 4000);
    const adodb::Variant bytes = adodb::Variant::Blob(adodb::Bytes(drawing.begin(), drawing.end()));
    helm::MainServer server;
    ASSERT_TRUE(helm::ReadMainServer(server));
    std::string moved = movedOutProject("D7", adodb::Bytes(drawing.begin(), drawing.end()));
    ASSERT_FALSE(moved.empty());
    const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    auto killedElsewhere = [&](long long renewedAgo) {
        ASSERT_TRUE(WIFSIGNALED(KilledImport(moved, 5)));
        exec("UPDATE setupdesk SET zusys_value = ? WHERE zusys_name = ?",
             {"drafting-pc-7\t4242\t" + std::to_string(now - renewedAgo - 60) + "\t" +
                  std::to_string(now - renewedAgo),
              "zunro_import " + moved});
    };
    const std::string run = "计算机drafting-pc-7上于";

    killedElsewhere(30);
    driver_->ClearMessages();
    driver_->Answers({ui::IDNO, ui::IDYES, ui::IDOK});
    withDialog(ID_PROJECT_IMPORT, "CProjectImportDlg", [&](ui::Dialog& d) {
        ASSERT_EQ(driver_->MessageTexts().size(), 1u);
        const std::string question = driver_->MessageTexts()[0];
        EXPECT_EQ(question.rfind(run, 0), 0u) << question;
        EXPECT_NE(question.find("开始的项目导入(数据库" + moved + ")还没有结束"), std::string::npos) << question;
        auto& list = *d.Item<ui::ComboBox>(1385);
        list.SetCurSel(list.FindStringExact(-1, moved));
        d.PressButton(ui::IDOK);
        EXPECT_EQ(lastMessage().rfind("项目还原失败!\n数据库" + moved + "的项目导入正在计算机drafting-pc-7上进行(", 0), 0u)
            << lastMessage();
        d.PressButton(ui::IDCANCEL);
    });
    EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 5", 1), (std::vector<std::string>{"1"}));

    driver_->ClearMessages();
    driver_->Answers({ui::IDYES, ui::IDOK});
    withDialog(ID_PROJECT_IMPORT, "CProjectImportDlg", [&](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    ASSERT_EQ(driver_->MessageTexts().size(), 2u);
    const std::string done = driver_->MessageTexts()[1];
    EXPECT_EQ(done.rfind(run, 0), 0u) << done;
    EXPECT_NE(done.find("开始的项目导入(数据库" + moved + ")已完成。"), std::string::npos) << done;
    EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 5", 1), (std::vector<std::string>{"NULL"}));
    EXPECT_EQ(count("drfilehistory", "fid = 500 AND fblob = ?", {bytes}), 1);

    // Moved out again, killed elsewhere an hour ago by its clock: seen
    // first, it is asked about; seen unchanged for a quarter of an hour of
    // this machine's clock, it is settled without asking.
    ASSERT_TRUE(helm::DropCatalog(server, moved));
    moved.clear();
    HeldRunClock clock;
    ASSERT_EQ(helm::MoveOutProjects({}, moved, {5}, false), 1);
    killedElsewhere(3600);
    driver_->ClearMessages();
    driver_->Answers({ui::IDNO});
    withDialog(ID_PROJECT_IMPORT, "CProjectImportDlg", [&](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    ASSERT_EQ(driver_->MessageTexts().size(), 1u);
    EXPECT_EQ(driver_->MessageTexts()[0].rfind(run, 0), 0u) << driver_->MessageTexts()[0];
    clock.advance(std::chrono::minutes(15));
    driver_->ClearMessages();
    driver_->Answers({ui::IDOK});
    withDialog(ID_PROJECT_IMPORT, "CProjectImportDlg", [&](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    ASSERT_EQ(driver_->MessageTexts().size(), 1u);
    EXPECT_NE(driver_->MessageTexts()[0].find("开始的项目导入(数据库" + moved + ")已完成。"), std::string::npos)
        << driver_->MessageTexts()[0];
    EXPECT_EQ(count("setupdesk", "zusys_name = ?", {"zunro_import " + moved}), 0);
    EXPECT_EQ(count("drfilehistory", "fid = 500 AND fblob = ?", {bytes}), 1);
    EXPECT_TRUE(helm::DropCatalog(server, moved));
}

// An import under way on another machine whose clock is well off this
// one's, its note renewed as it works: however old or new the times it
// writes look here, and however long it runs, every opening of the dialog
// asks and, told no, leaves it as it is.
TEST_P(MaintenanceTest, AnImportRenewedOnAMachineWithAnotherClockIsNeverTakenOver) {
    const auto drawing = DrawingBytes(9, 4000);
    const std::string moved = movedOutProject("D9", adodb::Bytes(drawing.begin(), drawing.end()));
    ASSERT_FALSE(moved.empty());
    HeldRunClock clock;
    const std::string noteName = "zunro_import " + moved;
    ASSERT_TRUE(WIFSIGNALED(KilledImport(moved, 5)));
    for (const int skewMinutes : {-20, 20}) {
        SCOPED_TRACE(skewMinutes);
        const long long started = clock.seconds() + skewMinutes * 60LL;
        for (int step = 0; step < 3; ++step) {
            // Its latest step, by its own clock.
            const std::string note = "drafting-pc-9\t4242\t" + std::to_string(started) + "\t" +
                                     std::to_string(started + step * 600LL);
            exec("UPDATE setupdesk SET zusys_value = ? WHERE zusys_name = ?", {note, noteName});
            driver_->ClearMessages();
            driver_->Answers({ui::IDNO});
            withDialog(ID_PROJECT_IMPORT, "CProjectImportDlg", [&](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
            ASSERT_EQ(driver_->MessageTexts().size(), 1u) << step;
            EXPECT_EQ(driver_->MessageTexts()[0].rfind("计算机drafting-pc-9上于", 0), 0u) << driver_->MessageTexts()[0];
            EXPECT_EQ(driver_->PendingAnswers(), 0u);
            EXPECT_EQ(row("SELECT zusys_value FROM setupdesk WHERE zusys_name = ?", 1, {noteName}),
                      std::vector<std::string>{note});
            EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 5", 1), std::vector<std::string>{"1"});
            clock.advance(std::chrono::minutes(10));
        }
    }
    // Its process there ended, as the user says: finished.
    driver_->ClearMessages();
    driver_->Answers({ui::IDYES, ui::IDOK});
    withDialog(ID_PROJECT_IMPORT, "CProjectImportDlg", [&](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    EXPECT_EQ(count("setupdesk", "zusys_name = ?", {noteName}), 0);
    EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 5", 1), std::vector<std::string>{"NULL"});
    EXPECT_EQ(count("drfilehistory", "fid = 500 AND fblob = ?",
                    {adodb::Variant::Blob(adodb::Bytes(drawing.begin(), drawing.end()))}),
              1);
    dropCatalog(moved);
}

// A move-out killed before it gave back the pages of the emptied contents,
// whatever step it died at (after its commit, before its copy took its
// name; or after, as it gave them back): settled when the dialog opens
// next, they are given back as after a finished run.
TEST_P(MaintenanceTest, AMoveOutKilledAfterItsCommitGivesThePagesBackWhenSettled) {
    helm::MainServer server;
    ASSERT_TRUE(helm::ReadMainServer(server));
    if (!server.sqlite()) GTEST_SKIP() << "a server reuses its space itself";
    pagedProject();
    auto freeBytes = [&] { return freeBytesOf(server); };
    startAs(1);
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "killed as it gave the pages back" : "killed before its copy took its name");
        if (!named) {
            ASSERT_TRUE(WIFSIGNALED(KilledMoveOutAfterCommit({5})));
        } else {
            // Killed at the report that its copy took its name.
            int ends = 0;
            ASSERT_TRUE(WIFSIGNALED(RunInChild([&] {
                std::string name;
                helm::MoveOutProjects(
                    [&](int done, int total) {
                        if (done == total && ++ends == 3) std::raise(SIGKILL);
                    },
                    name, {5}, false);
                return 0;
            })));
        }
        const std::string moved = row("SELECT md_sn FROM projects WHERE id = 5", 1).at(0);
        EXPECT_GT(freeBytes(), 7L << 20);  // the 8 MB of contents emptied
        driver_->ClearMessages();
        if (!named) driver_->Answers({ui::IDOK});
        withDialog(ID_MOVE_OUT, "CMoveOutDlg", [&](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
        EXPECT_EQ(driver_->MessageTexts(),
                  named ? std::vector<std::string>{}
                        : std::vector<std::string>{"上次未完成的项目移出(数据库" + moved + ")已完成。"});
        EXPECT_EQ(freeBytes(), 0L);
        ASSERT_EQ(helm::ImportProjects({}, moved), 1);
        EXPECT_TRUE(helm::DropCatalog(server, moved));
    }
}

// The dialog opened while another workstation holds the embedded catalog's
// write lock, after a move-out killed before its copy took its name: the run
// is finished and said so, and nothing else is told (the dialog reads on).
// The pages the lock kept stay free; once it goes, this process writes on,
// and the next opening gives them back.
TEST_P(MaintenanceTest, PagesAnotherWorkstationsLockKeptAtASettlingGoBackAtTheNext) {
    helm::MainServer server;
    ASSERT_TRUE(helm::ReadMainServer(server));
    if (!server.sqlite()) GTEST_SKIP() << "a server reuses its space itself";
    pagedProject();
    startAs(1);
    ASSERT_TRUE(WIFSIGNALED(KilledMoveOutAfterCommit({5})));
    const std::string moved = row("SELECT md_sn FROM projects WHERE id = 5", 1).at(0);
    adodb::SetLockWaitMs(200);
    OtherWorkstationLock lock(GetParam(), {});
    driver_->ClearMessages();
    driver_->Answers({ui::IDOK});
    withDialog(ID_MOVE_OUT, "CMoveOutDlg", [&](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"上次未完成的项目移出(数据库" + moved + ")已完成。"});
    EXPECT_EQ(driver_->PendingAnswers(), 0u);
    lock.letGo();
    adodb::SetLockWaitMs(10000);
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (6, 0, 'p6')");
    EXPECT_EQ(count("project_levels", "ccode = 6"), 1);
    EXPECT_EQ(count("setupdesk", "zusys_name = 'zunro_pages_to_free'"), 1);
    EXPECT_GT(freeBytesOf(server), 7L << 20);  // the 8 MB of contents emptied

    driver_->ClearMessages();
    withDialog(ID_MOVE_OUT, "CMoveOutDlg", [&](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{});
    EXPECT_EQ(freeBytesOf(server), 0L);
    EXPECT_EQ(count("setupdesk", "zusys_name = 'zunro_pages_to_free'"), 0);
    ASSERT_EQ(helm::ImportProjects({}, moved), 1);
    EXPECT_EQ(count("drfilehistory", "fid > 500 AND fblob IS NOT NULL"), 8);
    EXPECT_TRUE(helm::DropCatalog(server, moved));
}

// A moved-out catalog and a backup whose drawing contents were changed
// behind the engine's back, taken back through the dialogs: both refuse,
// name the drawings and change nothing.
TEST_P(MaintenanceTest, DamagedCopiesAreRefusedThroughTheDialogsNamingTheDrawings) {
    constexpr size_t kSize = 40000;
    const auto drawing = DrawingBytes(8, kSize);
    helm::MainServer server;
    ASSERT_TRUE(helm::ReadMainServer(server));
    const std::string moved = movedOutProject("D8", adodb::Bytes(drawing.begin(), drawing.end()));
    ASSERT_FALSE(moved.empty());
    if (server.sqlite()) {
        ASSERT_TRUE(DamageInFile(server.folder() + "/" + moved + ".sqlite", drawing, kSize / 2));
    } else {
        auto bad = drawing;
        bad[kSize / 2] ^= 1;
        auto c = helm::OpenCatalog(server, moved);
        c->Execute("UPDATE drfilehistory SET fblob = ? WHERE fid = 500",
                   {adodb::Variant::Blob(adodb::Bytes(bad.begin(), bad.end()))});
        c->Close();
    }
    adodb::DrainPool();
    EXPECT_EQ(importThroughDialog(moved),
              "数据库" + moved + "中的图档已损坏或被改动,没有导入任何项目!\n以下图档与移出时不同:\n    D8 (1)");
    // Still moved out, its contents still empty.
    EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 5", 1), (std::vector<std::string>{"1"}));
    EXPECT_EQ(count("drfilehistory", "fblob IS NULL"), 1);
    EXPECT_TRUE(helm::DropCatalog(server, moved));

    // The backup: taken whole, its catalog's copy of the drawing then damaged.
    execUnfrozen("UPDATE drfilehistory SET fblob = ? WHERE fid = 500",
                 {adodb::Variant::Blob(adodb::Bytes(drawing.begin(), drawing.end()))});
    zt::TempDir dir;
    const std::string folder = dir.path() + "/backup";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(helm::g_sysSettings.Backup(folder.c_str(), true, nullptr, {}).ok());
    ASSERT_TRUE(DamageInFile(folder + "/Database/" + server.catalog + ".sqlite", drawing, kSize / 2));
    execUnfrozen("UPDATE projects SET name = 'p5 since' WHERE id = 5");
    EXPECT_EQ(restoreThroughPage(folder),
              "备份的文件已损坏或被改动,没有还原任何文件!\n以下图档或文件与备份时不同:\n    D8 (1)\n    Database/" +
                  server.catalog + ".sqlite");
    EXPECT_EQ(row("SELECT name FROM projects WHERE id = 5", 1), (std::vector<std::string>{"p5 since"}));
    EXPECT_EQ(count("zunro_log", "operate = '执行系统还原' AND state = '失败'"), 1);
}

// A moved-out catalog without its list cannot be checked: the import asks
// first (No by default), takes nothing on No, and on Yes imports and says
// its drawings were not checked.
TEST_P(MaintenanceTest, AnImportWithoutAListAsksFirstAndTakesNothingOnNo) {
    helm::MainServer server;
    ASSERT_TRUE(helm::ReadMainServer(server));
    const std::string moved = movedOutProject("D1", adodb::Bytes{1, 2, 3});
    ASSERT_FALSE(moved.empty());
    if (server.sqlite()) {
        ASSERT_TRUE(std::filesystem::remove(helm::ContentListFile(server, moved)));
    } else {
        auto c = helm::OpenCatalog(server, moved);
        c->Execute(std::string("DROP TABLE ") + helm::kContentListTable);
        c->Close();
    }
    adodb::DrainPool();
    const size_t before = driver_->Messages().size();
    importThroughDialog(moved, {ui::IDYES, ui::IDNO});
    const auto& asked = driver_->Messages();
    ASSERT_EQ(asked.size(), before + 2);  // the overwrite question and ours, nothing after
    EXPECT_EQ(asked.back().text, "该数据库没有移出时的文件清单，无法校验其中的图档是否完整。仍要导入吗？");
    EXPECT_EQ(asked.back().buttons(), ui::MB_YESNO);
    EXPECT_TRUE(asked.back().flags & ui::MB_DEFBUTTON2);
    EXPECT_EQ(row("SELECT md_status, md_sn FROM projects WHERE id = 5", 2), (std::vector<std::string>{"1", moved}));
    EXPECT_EQ(count("drfilehistory", "fid = 500 AND fblob IS NULL"), 1);

    EXPECT_EQ(importThroughDialog(moved, {ui::IDYES, ui::IDYES, ui::IDOK}),
              "所选项目成功还原至当前数据库!\n该数据库没有文件清单,导入的图档未经校验。");
    EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 5", 1), (std::vector<std::string>{"NULL"}));
    EXPECT_EQ(count("drfilehistory", "fid = 500 AND fblob IS NOT NULL"), 1);
    EXPECT_TRUE(helm::DropCatalog(server, moved));
}

// A backup whose list was removed cannot be checked: the restore page asks
// before anything live is replaced (No by default); No keeps the live
// catalog and the stored drawings as they are, Yes restores them.
TEST_P(MaintenanceTest, ARestoreWithoutTheListAsksFirstAndKeepsTheLiveCatalogOnNo) {
    helm::SetSchemaDir(zt::BinDir() + "schema");
    zt::TempDir dir;
    const std::string store = dir.path() + "/store", folder = dir.path() + "/backup";
    std::filesystem::create_directories(store + "/Files");
    exec("INSERT INTO pathtab (pathid, cwdpath, zu_type) VALUES (3, ?, 0)", {store});
    for (int fid = 1; fid <= 2; ++fid) {
        exec("INSERT INTO drfiles (fid, name, pid, lastversion, fileext) VALUES (?, ?, 1, 1, 'dxf')",
             {fid, "D" + std::to_string(fid)});
        zt::WriteFile(store + "/Files/F" + std::to_string(fid) + "_1.dxf", "d" + std::to_string(fid));
    }
    startAs(1);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(helm::g_sysSettings.Backup(folder.c_str(), false, nullptr, {}).ok());
    std::filesystem::remove(folder + "/Backup.list");
    // The live system moved on since.
    exec("UPDATE drfiles SET name = 'D1 since' WHERE fid = 1");
    exec("DELETE FROM drfiles WHERE fid = 2");
    std::filesystem::remove(store + "/Files/F2_1.dxf");
    helm::MainServer server;
    ASSERT_TRUE(helm::ReadMainServer(server));
    const CatalogDump live = DumpCatalog(server, server.catalog);
    const auto names = [&] { return column("SELECT name FROM drfiles ORDER BY fid"); };

    const char* const question = "该备份没有文件清单，无法校验其中的图档是否完整。仍要还原吗？";
    driver_->QueueDialog("CPropSheetBackup", [&](ui::Dialog& d) {
        auto& sheet = static_cast<CPropSheetBackup&>(d);
        ASSERT_TRUE(sheet.SetActivePage(1));
        auto& page = sheet.m_restore;
        page.SetDlgItemText(1054, folder);
        const size_t before = driver_->Messages().size();
        driver_->Answer(ui::IDNO);
        page.PressButton(1074);
        const auto& shown = driver_->Messages();
        ASSERT_EQ(shown.size(), before + 1);  // the question, nothing after
        EXPECT_EQ(shown.back().text, question);
        EXPECT_EQ(shown.back().buttons(), ui::MB_YESNO);
        EXPECT_TRUE(shown.back().flags & ui::MB_DEFBUTTON2);
        EXPECT_EQ(page.GetDlgItemText(IDC_STATUS_TEXT), "尚未进行");
        EXPECT_TRUE(page.GetDlgItem(1074)->IsWindowEnabled());
        EXPECT_EQ(DumpCatalog(server, server.catalog), live);
        EXPECT_EQ(names(), (std::vector<std::string>{"D1 since"}));
        EXPECT_FALSE(std::filesystem::exists(store + "/Files/F2_1.dxf"));

        driver_->Answers({ui::IDYES, ui::IDOK});
        page.PressButton(1074);
        EXPECT_EQ(shown.end()[-2].text, question);
        // The catalog and the one drawing that was missing.
        EXPECT_EQ(lastMessage(), "已成功还原,请重新运行本系统!\n本次还原共恢复了2个文件!\n"
                                 "该备份没有文件清单,还原的文件未经校验。");
        sheet.PressButton(ui::IDOK);
    });
    ASSERT_TRUE(theApp.GetMainFrame()->UserCommand(ID_DATA_BACKUP));
    EXPECT_EQ(names(), (std::vector<std::string>{"D1", "D2"}));
    EXPECT_EQ(zt::ReadFile(store + "/Files/F2_1.dxf"), "d2");
    EXPECT_EQ(count("zunro_log", "operate = '执行系统还原' AND state = '成功'"), 1);
}

ZT_INSTANTIATE_ENGINES(MaintenanceTest);

}  // namespace
}  // namespace ht
