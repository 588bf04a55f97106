// The institute's road of docs/SERVER.md, followed on the test cluster: the
// document's checked command blocks run as they stand (its block of values
// replaced by the cluster's), then Helmdesk and Vaultdb.so log in through the
// workstation files those commands wrote, a storage server is added through
// Helmdesk's dialog, a world-readable dblogin.ini is told as the document
// says, and the backup is restored into a catalog of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "admin/catalog_reach.h"
#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "adodb/adodb.h"
#include "dataaccess/profile.h"
#include "dbops/settings/registry.h"
#include "people/rights.h"
#include "people/user_dlg.h"
#include "people/user_manage_dlg.h"
#include "projects/project_dlg.h"
#include "projects/project_form.h"
#include "reference/dictionary_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "testing/fixtures.h"
#include "testing/runtime_library.h"
#include "testing/system_catalog.h"
#include "ui/dialog.h"
#include "ui/test_driver.h"
#include "vaultdb_exports.h"
#include "win/registry.h"

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// Fed as a line of input to the catalog block and later typed into Helmdesk's login. Its blanks
// show that both ways keep the whole line.
constexpr const char* kAdminPassword = "Doc admin pw 1";

// The fenced blocks of the document by their mark: "setting" for the values,
// "checked:<name>" for the commands the test runs.
std::map<std::string, std::string> MarkedBlocks(const std::string& text) {
    std::map<std::string, std::string> blocks;
    std::istringstream in(text);
    std::string line, mark, body;
    bool inside = false;
    while (std::getline(in, line)) {
        // The blank after sh decides: "```sh checked:catalog" opens a block marked
        // "checked:catalog", while a plain "```sh" opens none and its lines fall through every
        // branch unread.
        if (!inside && line.rfind("```sh ", 0) == 0) {
            inside = true;
            mark = line.substr(6);
            body.clear();
        } else if (inside && line == "```") {
            inside = false;
            // emplace never overwrites, so with a repeated mark the first body stays and the test
            // fails, instead of one block silently hiding the other.
            EXPECT_TRUE(blocks.emplace(mark, body).second) << "two blocks marked " << mark;
        } else if (inside) {
            // getline took the newline off. It goes back on so that commands stay on lines of
            // their own when blocks are joined into one script.
            body += line + "\n";
        } else if (line.rfind("```", 0) == 0 && line.size() > 3 && line != "```sh") {
            // Reached outside a marked block by a fence with any other tag, such as "```ini". Such
            // a block has to be marked or left as plain sh, so that nothing in the document
            // escapes the test unnoticed.
            ADD_FAILURE() << "a block of another kind: " << line;
        }
    }
    // A block is stored only at its closing fence, so one left open would be missing from the map.
    EXPECT_FALSE(inside) << "an open block at the end";
    return blocks;
}

std::string ShellQuoted(const std::string& s) {
    std::string out = "'";
    // A single quote can't stand inside single quotes: the string is closed, an escaped quote
    // added, and the string opened again. So it's becomes 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A stand-in for the document's first block and the passwords it asks for.
struct Road {
    zt::PgServer pg;
    // Must be declared before conf, whose initialiser reads root.path(); members are initialised
    // in the order they are declared.
    zt::TempDir root{"zunro-serverdoc"};
    // A name of this run's own. The restored copy is this name with "_restored" after it, and
    // TearDown drops both.
    std::string catalog = zt::UniqueName("srvdoc");
    std::string conf = root.path() + "/config";
    std::map<std::string, std::string> blocks;

    // The names here are the shell variables that the blocks use. They must be the same set as the
    // document's "setting" block assigns, which the test compares before it runs anything.
    Values values() const {
        std::string bin = zt::BinDir();
        // BinDir ends in a slash, as the module paths built from it below need. The document's
        // value has none, so "/build/bin/" is passed as "/build/bin".
        bin.pop_back();
        const std::string port = std::to_string(pg.port);
        return {{"host", pg.host},       {"port", port},         {"catalog", catalog},
                {"login", pg.user},      {"bin", bin},           {"conf", conf},
                {"storage_host", pg.host}, {"storage_port", port}};
    }

    // Runs the named checked blocks in one shell, as a person pastes them,
    // with input for what they ask; the exit status, output in *out.
    int run(const std::vector<std::string>& names, const std::string& input, std::string* out) const {
        const std::string inputFile = root.file("input.txt");
        zt::WriteFile(inputFile, input);
        // With -e and pipefail the script stops at the first command or pipeline that fails, so
        // its status tells of a failure in the middle too. The exec makes the file the standard
        // input of the whole shell, so successive commands read on from where the last one
        // stopped.
        std::string script = "set -e -o pipefail\ncd " + ShellQuoted(root.path()) + "\nexec <" +
                             ShellQuoted(inputFile) + "\n";
        for (const auto& [name, value] : values()) script += name + "=" + ShellQuoted(value) + "\n";
        for (const auto& name : names) {
            const auto it = blocks.find("checked:" + name);
            if (it == blocks.end()) {
                ADD_FAILURE() << "the document has no block checked:" << name;
                return -1;
            }
            // Joined to the same script rather than run in a shell of its own, so variables and
            // the working folder carry over from one block to the next.
            script += it->second;
        }
        // The other tests' hosts run from this build's folder as this user: the
        // installer is shown a process list of none, as on a workstation whose
        // host is closed.
        const std::string processes = root.file("proc");
        std::filesystem::create_directories(processes);
        // PGPASSWORD serves the PostgreSQL client programs the blocks call. Passing it in the
        // environment keeps it out of the script text, which is a command line argument.
        return zt::RunProgram({"/bin/bash", "-c", script}, out,
                              {"PGPASSWORD=" + pg.password, "ZUNRO_PROC_DIR=" + processes});
    }
};

// The permission bits without the file type: a regular file's 0100600 gives 0600. It gives -1 when
// stat fails, which the test also uses to see that a file is gone.
int FileMode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

class ServerDoc : public ::testing::Test {
protected:
    void SetUp() override {
        const auto pg = zt::TestPg();
        // The skip returns from SetUp here with road_ and driver_ still null, and TearDown runs
        // all the same, which is why it checks road_.
        if (!pg) GTEST_SKIP() << "ZUNRO_TEST_PG is not set";
        // The last argument 0 keeps a platform that the environment already names.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        road_ = std::make_unique<Road>();
        road_->pg = *pg;
        road_->blocks = MarkedBlocks(zt::ReadFile(zt::SourcePath("docs/SERVER.md")));
        // The same root the command blocks work in, so this process and those commands share one
        // folder for their files.
        zt::IsolateProcess(road_->root.path());
        dataaccess::test_hooks::ResetModuleState();
        adodb::DrainPool();
        driver_ = std::make_unique<ui::TestDriver>();
        helm::ClearQuitRequest();
        helm::g_sysSettings = helm::CSystemSettings();
    }
    void TearDown() override {
        // Connections go before the catalogs: PostgreSQL refuses a plain DROP DATABASE while
        // sessions are still open on it.
        stopHelmdesk();
        driver_.reset();
        adodb::DrainPool();
        if (road_) {
            zt::DropPgCatalog(road_->pg, road_->catalog);
            zt::DropPgCatalog(road_->pg, road_->catalog + "_restored");
        }
    }

    // Helmdesk started as a person starts it, logging in through its dialog.
    bool startHelmdesk(const std::string& login, const std::string& password) {
        // Forgets the remembered user, so that InitInstance asks for a login instead of going in
        // with the last one. Tests of the remembered user therefore call InitInstance themselves.
        dbops::WriteRegString("UID", "");
        helm::g_sysSettings = helm::CSystemSettings();
        helm::ClearQuitRequest();
        // Queued before InitInstance, which opens the dialog while it runs. The strings are
        // captured by value, so the handler holds its own copies.
        driver_->QueueDialog("CLoginDlg", [=](ui::Dialog& d) {
            d.SetDlgItemText(helmapp::IDC_LOGIN_NAME, login);
            d.SetDlgItemText(helmapp::IDC_LOGIN_PASSWORD, password);
            d.PressButton(ui::IDOK);
            // A refused login leaves the dialog open; cancelling ends it, so InitInstance returns
            // false instead of waiting on.
            if (!d.isEnded()) d.PressButton(ui::IDCANCEL);
        });
        return helmapp::theApp.InitInstance();
    }
    void stopHelmdesk() {
        helmapp::theApp.ExitInstance();
        // theApp is one object for the whole process, so what a start left in it would otherwise
        // be seen by the next start.
        helmapp::theApp.m_nCurProjectId = -1;
        helm::g_dbConnection.Destroy();
        if (helm::RightsDatabase().IsOpen()) helm::RightsDatabase().Close();
        adodb::DrainPool();
    }

    std::vector<std::string> query(const std::string& catalog, const std::string& sql) {
        // A connection of its own, apart from Helmdesk's, so the answer is what the catalog has
        // stored. Only the first column of each row is returned, as text.
        auto c = adodb::Connection::Create();
        c->Open(zt::ConnectionString(road_->pg.serverValue(), road_->pg.user, road_->pg.password, catalog));
        auto rs = adodb::Recordset::Create();
        rs->Open(sql, c);
        std::vector<std::string> out;
        for (; !rs->adoEOF(); rs->MoveNext()) out.push_back(rs->Fields(0L).Value().AsStr());
        rs->Close();
        c->Close();
        return out;
    }

    std::unique_ptr<Road> road_;
    std::unique_ptr<ui::TestDriver> driver_;
};

TEST_F(ServerDoc, TheInstitutesRoadAsWritten) {
    Road& road = *road_;
    {
        SCOPED_TRACE("the document's values are the ones the test gives");
        const auto it = road.blocks.find("setting");
        ASSERT_NE(it, road.blocks.end());
        std::set<std::string> named, given;
        // Counts only assignments at the very start of a line; comments and indented lines don't
        // match.
        const std::regex assignment(R"(^([A-Za-z_][A-Za-z_0-9]*)=)");
        std::istringstream in(it->second);
        for (std::string line; std::getline(in, line);)
            if (std::smatch m; std::regex_search(line, m, assignment)) named.insert(m[1]);
        for (const auto& v : road.values()) given.insert(v.first);
        // Equality checks both ways: a variable new in the document has no value here, and one
        // dropped from it would still be given here unnoticed.
        EXPECT_EQ(named, given);
    }

    std::string out;
    ASSERT_EQ(road.run({"workstation"}, road.pg.password + "\n", &out), 0) << out;
    const std::string loginFile = road.conf + "/dblogin.ini";
    EXPECT_EQ(FileMode(loginFile), 0600);
    // Looks for the password directly followed by the line end. A bare secret at the end of a line
    // would match; with a closing quote after it, it doesn't.
    EXPECT_EQ(zt::ReadFile(loginFile).find(road.pg.password + "\n"), std::string::npos) << "quoted";
    {
        SCOPED_TRACE("the workstation's host gets the modules");
        ASSERT_EQ(road.run({"register"}, "", &out), 0) << out;
        for (const char* code : {"14", "15", "16"})
            EXPECT_NE(out.find(std::string("release ") + code + ": registered"), std::string::npos) << out;
        // Read back by this process, which shows that what the block registered reaches programs
        // outside its shell.
        EXPECT_EQ(win::reg::QueryString(win::reg::Hive::LocalMachine,
                                        "Software\\Autodesk\\AutoCAD\\R16.0\\ACAD-201:804\\Applications\\SIGILARX",
                                        "LOADER"),
                  zt::BinDir() + "Sigil2004.so");
    }

    ASSERT_EQ(road.run({"catalog"}, std::string(kAdminPassword) + "\n", &out), 0) << out;
    EXPECT_NE(out.find("Created catalog \"" + road.catalog + "\" on server " + road.pg.serverValue() + "."),
              std::string::npos)
        << out;
    // -1 means that stat found no such file.
    EXPECT_EQ(FileMode(road.conf + "/admin.pw"), -1) << "the administrator's password file is left behind";
    ASSERT_EQ(road.run({"dblink"}, "", &out), 0) << out;
    // psql's answer to an INSERT that stored exactly one row.
    EXPECT_NE(out.find("INSERT 0 1"), std::string::npos) << out;

    {
        SCOPED_TRACE("Vaultdb.so logs in through the workstation's files");
        zt::RuntimeLibrary lib(zt::BinDir() + "Vaultdb.so");
        // Fatal on purpose: without the library there is no function to bind and call below.
        ASSERT_TRUE(lib.loaded()) << lib.error();
        const auto check = lib.bind<checkUserLoginPwd_t>("checkUserLoginPwd");
        EXPECT_EQ(check("admin", kAdminPassword), 1);
        EXPECT_EQ(check("admin", "not the password"), -1);
    }

    {
        SCOPED_TRACE("a storage server added through Helmdesk's dialog");
        // Storage servers have a fixed catalog name: the tests take turns on the cluster's.
        zt::FileLock turn("/tmp/zunro-test-pg-distributed.lock");
        // A catalog left by an earlier run goes first, so the block makes it anew. The lock is
        // held to the end of this scope, past the drop that cleans up.
        zt::DropPgCatalog(road.pg, "Zunro_distributed");
        ASSERT_EQ(road.run({"storage"}, "", &out), 0) << out;
        ASSERT_TRUE(startHelmdesk("admin", kAdminPassword));
        EXPECT_EQ(helm::g_sysSettings.m_nUserId, 1);
        // Host and port joined by a comma, as typed in the dialog and expected back from dbconfig
        // unchanged.
        const std::string address = road.pg.host + "," + std::to_string(road.pg.port);
        bool ran = false;
        // Each answer is queued before the press that leads to it: the edit dialog's handler and
        // the reply to the success message both stand ready before the list's button is pressed.
        driver_->QueueDialog("CServerListDlg", [&](ui::Dialog& list) {
            ran = true;
            driver_->QueueDialog("CServerEditDlg", [&](ui::Dialog& d) {
                d.SetDlgItemText(1171, address);
                d.SetDlgItemText(1172, "存储一");
                d.PressButton(ui::IDOK);
            });
            driver_->Answer(ui::IDOK);
            list.PressButton(1194);
            list.PressButton(ui::IDCANCEL);
        });
        ASSERT_TRUE(helmapp::theApp.GetMainFrame()->UserCommand(helmapp::ID_SERVER_LIST));
        // The checks inside a handler count only if the dialog opened, so the flag proves that it
        // did.
        EXPECT_TRUE(ran);
        for (const auto& f : driver_->Faults()) ADD_FAILURE() << f;
        const auto texts = driver_->MessageTexts();
        EXPECT_EQ(texts, std::vector<std::string>{"新增记录成功！"});
        EXPECT_EQ(query(road.catalog, "SELECT serverip FROM dbconfig"), std::vector<std::string>{address});
        stopHelmdesk();
        zt::DropPgCatalog(road.pg, "Zunro_distributed");
    }

    {
        SCOPED_TRACE("the remembered user forgotten");
        // startHelmdesk cleared the user before the login above, so the 1 was written by that
        // login. Without it, the block would have nothing to forget.
        ASSERT_EQ(helm::ReadUID(), 1);
        ASSERT_EQ(road.run({"forget"}, "", &out), 0) << out;
        EXPECT_LE(helm::ReadUID(), 0);
        // The next start asks for the login.
        bool asked = false;
        // InitInstance is called directly, since startHelmdesk clears the remembered user itself
        // and would hide whether the block did.
        helm::g_sysSettings = helm::CSystemSettings();
        helm::ClearQuitRequest();
        driver_->QueueDialog("CLoginDlg", [&](ui::Dialog& d) {
            asked = true;
            d.PressButton(ui::IDCANCEL);
        });
        EXPECT_FALSE(helmapp::theApp.InitInstance());
        EXPECT_TRUE(asked);
        stopHelmdesk();
    }

    {
        SCOPED_TRACE("the README's 添加项目 on the new catalog, after the base type and the specialty");
        ASSERT_TRUE(startHelmdesk("admin", kAdminPassword));
        // Each start makes a new main frame: the frame is asked for at each use.
        auto frame = [] { return helmapp::theApp.GetMainFrame(); };
        // The project form as the README fills it; whether its checks let it
        // go on to the project's title block.
        auto addProject = [&](std::vector<std::string>& said) {
            // Becomes true only if the title block dialog opens, so false means that the form
            // stopped before it.
            bool titleBlock = false;
            driver_->QueueDialog("CProjectDlg", [&](ui::Dialog& d) {
                driver_->QueueDialog("CProjectStampDlg", [&](ui::Dialog& stamp) {
                    titleBlock = true;  // the template is the one CSTAMP makes in the README's step 2
                    stamp.EndDialog(ui::IDCANCEL);
                });
                d.SetDlgItemText(helmapp::CProjectDlg::IDC_NUMBER, "SF-1");
                d.SetDlgItemText(helmapp::CProjectDlg::IDC_NAME, "示范项目");
                d.Item<ui::ComboBox>(helmapp::CProjectDlg::IDC_LEADER)->UserSelect("系统管理员");
                d.Item<ui::ComboBox>(helmapp::CProjectDlg::IDC_BASE)->UserSelect("独立基础");
                // Enough replies for the longer of the two runs, which shows two messages; the
                // first run shows one.
                driver_->Answers({ui::IDOK, ui::IDOK});
                d.PressButton(helmapp::CProjectDlg::IDC_SAVE);
                d.PressButton(helmapp::CProjectDlg::IDC_CLOSE);
            });
            // Leaves in said only what this call brings up, as the driver gathers messages across
            // commands.
            driver_->ClearMessages();
            EXPECT_TRUE(frame()->UserCommand(helmapp::ID_PROJECT_ADD));
            said = driver_->MessageTexts();
            return titleBlock;
        };
        std::vector<std::string> said;
        EXPECT_FALSE(addProject(said)) << "a new catalog has a base type";
        EXPECT_EQ(said, std::vector<std::string>{"基础类型不能为空!"});

        // 系统管理 → 基础类型管理: 新增 and the name.
        driver_->QueueDialog("CBaseTypeDlg", [&](ui::Dialog& d) {
            d.PressButton(helmapp::CDictionaryDlg::IDC_ADD);
            // The row that the add button made is the last one, hence the count less one.
            auto& grid = *d.Item<ui::GridCtrl>(helmapp::CDictionaryDlg::IDC_GRID);
            EXPECT_TRUE(grid.UserEdit(grid.GetRowCount() - 1, 1, "独立基础"));
            d.EndDialog(ui::IDCANCEL);
        });
        ASSERT_TRUE(frame()->UserCommand(helmapp::ID_BASE_TYPE));
        // 系统管理 → 用户管理: admin, 修改, 建筑 into 所属专业, 保存.
        driver_->QueueDialog("CUserManageDlg", [&](ui::Dialog& list) {
            auto& grid = *list.Item<ui::GridCtrl>(helmapp::CUserManageDlg::IDC_GRID);
            // Starts at 1 to pass over the heading row. The login name is compared in column 2,
            // and the click makes that row the one that the modify button works on.
            for (int r = 1; r < grid.GetRowCount(); ++r)
                if (grid.GetItemText(r, 2) == "admin") grid.UserClick(r, 1);
            driver_->QueueDialog("CUserDlg", [&](ui::Dialog& u) {
                auto& all = *u.Item<ui::ListBox>(helmapp::CUserDlg::IDC_ALL_SPECIALTIES);
                // Searches from the top for the exact text, so a longer name that merely begins
                // with it isn't taken.
                all.UserSelect(all.FindStringExact(-1, "建筑"));
                u.PressButton(helmapp::CUserDlg::IDC_TAKE);
                driver_->Answers({ui::IDOK, ui::IDOK});
                u.PressButton(ui::IDOK);
                // Still open means that the save was refused. Ending it lets the test go on to the
                // queries below, which then show what is missing.
                if (!u.isEnded()) u.EndDialog(ui::IDCANCEL);
            });
            list.PressButton(helmapp::CUserManageDlg::IDC_MODIFY);
            list.EndDialog(ui::IDCANCEL);
        });
        ASSERT_TRUE(frame()->UserCommand(helmapp::ID_USER_MANAGE));
        for (const auto& f : driver_->Faults()) ADD_FAILURE() << f;
        EXPECT_EQ(query(road.catalog, "SELECT name FROM basetype"), std::vector<std::string>{"独立基础"});
        // Cast because the rows are compared as text. The user is admin, whose id 1 was seen at
        // the first login.
        EXPECT_EQ(query(road.catalog, "SELECT CAST(specialty AS text) FROM user_specialities WHERE userid = 1"),
                  std::vector<std::string>{"1"});
        stopHelmdesk();

        // Started again, the specialty is there for the CAD modules, and the
        // project form goes on to its title block.
        ASSERT_TRUE(startHelmdesk("admin", kAdminPassword));
        EXPECT_EQ(dbops::ReadSpecialtyId(), 1);
        // Its checks passed, the form asks for what the README's step 2 makes
        // and says that the project was not stored.
        EXPECT_FALSE(addProject(said));
        EXPECT_EQ(said, (std::vector<std::string>{"请先用CStamp建立一个图签，才能建立项目图签!", helm::kProjectNotStored}));
        // The refusal must leave no row behind, not just show a message.
        EXPECT_EQ(query(road.catalog, "SELECT name FROM projects WHERE name = '示范项目'"), std::vector<std::string>{});
        stopHelmdesk();
    }

    {
        SCOPED_TRACE("a dblogin.ini that others may read");
        // Mode 0644 adds reading for group and others, which is enough for the file to be ignored.
        ASSERT_EQ(::chmod(loginFile.c_str(), 0644), 0);
        dataaccess::test_hooks::ResetModuleState();
        // One text for both ways: the command prints it below, and Helmdesk writes the same to its
        // stderr.
        const std::string said = "zunro: " + loginFile +
                                 " is ignored: others than its owner may read it (mode 0644); make it "
                                 "readable by you only (chmod 600)";
        // The command fails for want of a password even though run() sets PGPASSWORD, so the login
        // comes from the ignored file and not from the environment.
        EXPECT_EQ(road.run({"catalog"}, std::string(kAdminPassword) + "\n", &out), 1) << "a bad file";
        EXPECT_NE(out.find(said), std::string::npos) << out;
        EXPECT_NE(out.find("zunro-initdb: no password was given for login \"dalvecer\""), std::string::npos) << out;

        // Reset first, so the old driver is gone before the new one is built; assigning alone
        // would have both alive for a moment. Old messages and queued answers go with it.
        driver_.reset();
        driver_ = std::make_unique<ui::TestDriver>();
        driver_->Answers({ui::IDOK, ui::IDOK});
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(startHelmdesk("admin", kAdminPassword));
        const std::string stderrText = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(stderrText.find(said), std::string::npos) << stderrText;
        // Asked for a login, it cannot reach the catalog.
        ASSERT_FALSE(driver_->Messages().empty());
        EXPECT_EQ(driver_->Messages()[0].text, "数据库连接失败！");
        EXPECT_EQ(driver_->Messages()[0].caption, "管理工具");
        stopHelmdesk();
        // The later steps log in through this file again.
        ASSERT_EQ(::chmod(loginFile.c_str(), 0600), 0);
    }

    {
        SCOPED_TRACE("no config.ini");
        const std::string ini = road.conf + "/config.ini";
        // Moved aside rather than deleted, because the steps after this one need the file back.
        ASSERT_EQ(::rename(ini.c_str(), (ini + ".away").c_str()), 0);
        dataaccess::test_hooks::ResetModuleState();
        driver_.reset();
        driver_ = std::make_unique<ui::TestDriver>();
        driver_->Answer(ui::IDOK);
        EXPECT_FALSE(startHelmdesk("admin", kAdminPassword));
        // Another text than for the ignored login file, so the two causes can be told apart.
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"登录失败"});
        stopHelmdesk();
        ASSERT_EQ(::rename((ini + ".away").c_str(), ini.c_str()), 0);
        dataaccess::test_hooks::ResetModuleState();
    }

    {
        SCOPED_TRACE("the server stops while Helmdesk runs");
        driver_.reset();
        driver_ = std::make_unique<ui::TestDriver>();
        ASSERT_TRUE(startHelmdesk("admin", kAdminPassword));
        // Queues a handler that closes the dialog, then gives the command. The result is that of
        // UserCommand, so it tells whether the command could be used.
        auto departments = [&] {
            driver_->QueueDialog("CDepartmentDlg", [](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
            return helmapp::theApp.GetMainFrame()->UserCommand(helmapp::ID_DEPARTMENT);
        };
        // Shows that the command works before the stop, so a later failure can be put down to the
        // stop.
        ASSERT_TRUE(departments());
        // As the server sees a stop: every session of the catalog ends and no new one is let in.
        auto allow = [&](bool on) {
            // Run from the postgres catalog: PostgreSQL won't close a database to connections from
            // a session inside it, and ending that catalog's sessions would end this one too.
            zt::Catalog::ExecOn(road.pg, "postgres",
                                "ALTER DATABASE \"" + road.catalog + "\" ALLOW_CONNECTIONS " +
                                    (on ? "true" : "false"));
        };
        // New sessions are barred before the old are ended; the other way round a client could
        // connect again in between.
        allow(false);
        zt::Catalog::ExecOn(road.pg, "postgres",
                            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                                road.catalog + "'");
        // The command keeps the state it had; the catalog's loss is said once.
        driver_->Answer(ui::IDOK);
        EXPECT_TRUE(departments()) << "a command stays usable while the server is away";
        // Runs what waits in Qt's event loop, so a notice posted there is counted by the check
        // below.
        QCoreApplication::processEvents();
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{helm::kCatalogUnreachable});
        stopHelmdesk();
        // The next check compares the full list, which must hold only what the new start says.
        driver_->ClearMessages();

        // Started again while the server is away, with the user it remembers:
        // it says so and ends, and ZUNRO_TRACE_SQL tells why.
        setenv("ZUNRO_TRACE_SQL", "1", 1);
        ::testing::internal::CaptureStderr();
        // Started without startHelmdesk, so the user remembered from the last login stays and no
        // login dialog is expected.
        helm::g_sysSettings = helm::CSystemSettings();
        EXPECT_FALSE(helmapp::theApp.InitInstance());
        const std::string trace = ::testing::internal::GetCapturedStderr();
        unsetenv("ZUNRO_TRACE_SQL");
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"数据库连接失败！"});
        EXPECT_NE(trace.find("Cannot open database \"" + road.catalog + "\""), std::string::npos) << trace;
        // The trace names the catalog it couldn't open but must not give away the password.
        EXPECT_EQ(trace.find(road.pg.password), std::string::npos);
        stopHelmdesk();

        // Must come before the next start and before the backup below, which both need the catalog
        // to let them in.
        allow(true);
        helm::g_sysSettings = helm::CSystemSettings();
        EXPECT_TRUE(helmapp::theApp.InitInstance()) << "back once the server is";
        EXPECT_TRUE(departments());
        stopHelmdesk();
    }

    {
        SCOPED_TRACE("the backup, restored into a catalog of its own");
        // Both blocks in one shell, so that the restore still has the variables the backup set.
        ASSERT_EQ(road.run({"backup", "restore"}, "", &out), 0) << out;
        const std::string sql = "SELECT pswd FROM users WHERE loginname = 'admin'";
        // Compares a stored value from both catalogs, so the restored one must hold the data and
        // not only the tables.
        EXPECT_EQ(query(road.catalog + "_restored", sql), query(road.catalog, sql));
        // Both stay closed to the other roles of the server.
        for (const std::string& catalog : {road.catalog, road.catalog + "_restored"})
            EXPECT_EQ(query("postgres", "SELECT CASE WHEN has_database_privilege('public', '" + catalog +
                                            "', 'CONNECT') THEN '1' ELSE '0' END"),
                      std::vector<std::string>{"0"})
                << catalog;
    }
}

}  // namespace
